#pragma once
// A key as a Windows console delivers it: a character code 0 to 255, or,
// for a key without a character of its own (arrows, editing and function
// keys, Alt chords), two codes: a prefix (0 or 224) and a second code.
// One more value stands for no key at all: Key::noMoreKeys, what the
// keyboard gives once no key can come any more.

class Key {
public:
    // The key that types character code c, 0 to 255.
    static constexpr Key character(int c) { return Key(Kind::character, 0, c); }
    // The key given as prefix and second code.
    static constexpr Key withPrefix(int prefix, int code) { return Key(Kind::withPrefix, prefix, code); }

    // Once the input has ended, and ever after: no key will come.
    static const Key noMoreKeys;

    constexpr bool isCharacter() const { return kind_ == Kind::character; }
    constexpr bool hasPrefix() const { return kind_ == Kind::withPrefix; }
    // The prefix of a key with one; 0 otherwise.
    constexpr int prefix() const { return prefix_; }
    // The character code, or the second code of a key with a prefix.
    constexpr int code() const { return code_; }

    friend constexpr bool operator==(const Key&, const Key&) = default;

private:
    enum class Kind : unsigned char { character, withPrefix, noMore };

    constexpr Key(Kind kind, int prefix, int code) : kind_(kind), prefix_(prefix), code_(code) {}

    Kind kind_;
    int prefix_;
    int code_;
};

inline constexpr Key Key::noMoreKeys = Key(Kind::noMore, 0, 0);
