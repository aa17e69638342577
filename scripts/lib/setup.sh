# Sourced by the scripts: installs the Debian packages that are missing.
# Runs apt-get only when something is missing, and as root or through sudo.

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_packages=(cmake ninja-build g++ make)
test_packages=(libgtest-dev python3 python3-pytest python3-pexpect python3-pyte groff-base)
# The Windows manual read in a real browser, and the Linux program running
# a Windows converter through Wine as the README's script does (wine gives
# the wine and winepath commands).
release_test_packages=(chromium wine)
# The Windows program: the cross compiler, Wine to run it and its tests,
# and mandoc to render the manual page as HTML for the zip.
windows_packages=(g++-mingw-w64-x86-64-posix wine64 libgtest-dev mandoc)
# Fuzzing and static analysis: clang with libFuzzer and the sanitizers' runtime.
fuzz_packages=(clang libclang-rt-14-dev clang-tidy)
# The manual page's checks: groff's warnings and mandoc's lint.
doc_packages=(groff-base mandoc)
# Packages: dpkg-shlibdeps works out the Debian package's dependencies.
package_packages=(dpkg-dev file gzip)
# Checking them: lintian, man to find the page, unzip to look into the zip,
# mandoc to render the page the zip must hold.
package_check_packages=(lintian man-db unzip mandoc)
