// The guard of an export's output (output_guard.h).

#include "export/output_guard.h"

#include <utility>

#include "export/binary_ini.h"
#include "system/output_place.h"
#include "streams/textstream.h"
#include "system/system.h"

namespace {

constexpr char outsideRefusal[] = "it is outside the current folder";
constexpr char notRegularRefusal[] = "it is not a regular file";

const char* refusalOfPlace(System& system, const SystemPath& outputPath) {
    switch (system.placeOfOutput(outputPath)) {
    case OutputPlace::outside: return outsideRefusal;
    case OutputPlace::device: return "it names a device";
    case OutputPlace::notRegular: return notRegularRefusal;
    case OutputPlace::inside: break;
    }
    return nullptr;
}

constexpr char readRefusal[] = "the run is reading that file";

bool isOpenIn(const TextStream& stream, const FileId& id) {
    FileId open;
    return stream.identity(open) == 0 && open == id;
}

// Whether path names the file id, by whatever name or link.
bool pathIs(System& system, const SystemPath& path, const FileId& id) {
    FileId named;
    return system.identityOfPath(path, named) == 0 && named == id;
}

}  // namespace

// Standard input stays the same file for the whole run: its identity is
// taken once.
ProtectedFiles::ProtectedFiles(System& system) : system_(system) {
    FileId standardInput;
    const FileHandle input = system_.standardInputHandle();
    if (input != noFile && system_.identityOf(input, standardInput) == 0)
        opened_.push_back(standardInput);
}

void ProtectedFiles::add(const TextStream& stream, const SystemPath& name) {
    FileId id;
    if (stream.identity(id) == 0) opened_.push_back(id);
    names_.push_back({name, system_.mayBeLink(name)});
}

bool ProtectedFiles::contains(const FileStatus& file, const SystemPath& openedAs) const {
    for (const FileId& id : opened_)
        if (id == file.id) return true;
    for (const Name& name : names_) {
        if (file.links == 1 && !name.mayBeLink && namesToldApartByName(name.path, openedAs)) continue;
        if (pathIs(system_, name.path, file.id)) return true;
    }
    return false;
}

OutputGuard::OutputGuard(const ProtectedFiles& protectedFiles, System& system)
    : protectedFiles_(protectedFiles), system_(system) {}

// Refused before anything is opened, created or emptied: an output placed
// by its name may lead where no export writes.
const char* OutputGuard::refusalBeforeOpening(const SystemPath& outputPath) const {
    if (openTellsPlace(outputPath)) return nullptr;
    return refusalOfPlace(system_, outputPath);
}

// The output is opened before anything of the input is known, whether or
// not the input could be opened. A file made new cannot be one the run
// reads. One that exists is opened as it is and told by what it is once
// open; it is emptied only after the probe, once the converter is known
// not to write into it. A file that could not be made new for another
// reason than that it exists is created by its name, which says why not.
OutputOpening OutputGuard::open(const SystemPath& outputPath, const SystemPath& inputPath,
                                const TextStream& input) const {
    Opened existing = system_.openExistingForWriting(outputPath);
    if (existing.error == 0) return openingOfExisting(std::move(existing.file), outputPath, inputPath, input);
    if (isMissingFile(existing.error)) {
        Opened made = system_.createNewFile(outputPath);
        if (made.error == 0) return {OutputOpening::Way::createdNew, std::move(made.file), {}, nullptr};
        if (!isExistingFile(made.error)) return {};  // not opened: created by its name
    }
    return openingByName(outputPath, inputPath, input);
}

// No regular file, or a file the run reads, is refused untouched. One
// whose status cannot be read is closed and taken by its name.
OutputOpening OutputGuard::openingOfExisting(OwnedFile output, const SystemPath& outputPath,
                                             const SystemPath& inputPath, const TextStream& input) const {
    FileStatus status;
    if (system_.statusOf(output.get(), status) != 0) {
        output.close();
        return openingByName(outputPath, inputPath, input);
    }
    const char* refusal = nullptr;
    if (!status.regular) refusal = notRegularRefusal;
    else if (protectedFiles_.contains(status, outputPath) || isOpenIn(input, status.id)) refusal = readRefusal;
    if (refusal != nullptr) {
        output.close();
        return {OutputOpening::Way::refused, {}, {}, refusal};
    }
    return {OutputOpening::Way::asItIs, std::move(output), status, nullptr};
}

// An output the open could not take as it was: a link (which POSIX opens
// only by following it), a link that leads nowhere (which Wine shows as a
// taken name that opens nothing), or a name that is no regular file. It is
// placed and checked where its name leads, and created by that name.
OutputOpening OutputGuard::openingByName(const SystemPath& outputPath, const SystemPath& inputPath,
                                         const TextStream& input) const {
    const char* refusal = openTellsPlace(outputPath) ? refusalOfPlace(system_, outputPath) : nullptr;
    if (refusal == nullptr && system_.isLinkToNothing(outputPath)) refusal = outsideRefusal;
    if (refusal == nullptr && outputIsRead(outputPath, inputPath, input)) refusal = readRefusal;
    if (refusal == nullptr) return {};
    return {OutputOpening::Way::refused, {}, {}, refusal};
}

// Whether the existing output is a file this export or the run reads: a
// protected file, the input, or the input's converted text. Told by
// identity, so that no other name or link for them slips through. The
// converted text is looked for where the converter will write it, and the
// text it writes is checked again once it is open.
bool OutputGuard::outputIsRead(const SystemPath& outputPath, const SystemPath& inputPath,
                               const TextStream& input) const {
    FileStatus output;  // how many names lead to it is not known
    if (system_.identityOfPath(outputPath, output.id) != 0) return false;  // not there: nothing to lose
    return protectedFiles_.contains(output, outputPath) || isOpenIn(input, output.id) ||
           pathIs(system_, convertedTextPath(inputPath), output.id);
}

// The converter's text is looked for where it will write it. An output
// created by its name was checked for it then; one made new is no file the
// converter could write yet, and the check after converting finds a link
// made to it.
const char* OutputGuard::refusalOfConvertedText(const FileId& existing, const SystemPath& inputPath) const {
    return pathIs(system_, convertedTextPath(inputPath), existing) ? readRefusal : nullptr;
}

// Only a link could make the converter's new file the output.
const char* OutputGuard::refusalAfterConverting(const SystemPath& outputPath, const TextStream& input) const {
    FileId outputId;
    return system_.identityOfPath(outputPath, outputId) == 0 && isOpenIn(input, outputId) ? readRefusal : nullptr;
}
