// The guard of an export's output (output_guard.h).

#include "export/output_guard.h"

#include "export/output_place.h"
#include "streams/textstream.h"
#include "system/system.h"

const char outsideRefusal[] = "it is outside the current folder";
const char notRegularRefusal[] = "it is not a regular file";

const char* refusalOfPlace(const SystemPath& outputPath) {
    switch (placeOfOutput(outputPath)) {
    case OutputPlace::outside: return outsideRefusal;
    case OutputPlace::device: return "it names a device";
    case OutputPlace::notRegular: return notRegularRefusal;
    case OutputPlace::inside: break;
    }
    return nullptr;
}

const char readRefusal[] = "the run is reading that file";

bool isOpenIn(const TextStream& stream, const FileId& id) {
    FileId open;
    return stream.identity(open) == 0 && open == id;
}

// Whether path names the file id, by whatever name or link.
bool pathIs(System& system, const SystemPath& path, const FileId& id) {
    FileId named;
    return system.identityOfPath(path, named) == 0 && named == id;
}

// Standard input stays the same file for the whole run: its identity is
// taken once.
ProtectedFiles::ProtectedFiles(System& system) : system_(system) {
    FileId standardInput;
    if (standardInputHandle() != noFile && system_.identityOf(standardInputHandle(), standardInput) == 0)
        opened_.push_back(standardInput);
}

void ProtectedFiles::add(const TextStream& stream, const SystemPath& name) {
    FileId id;
    if (stream.identity(id) == 0) opened_.push_back(id);
    names_.push_back({name, system_.mayBeLink(name)});
}

bool ProtectedFiles::hold(const FileStatus& file, const SystemPath& openedAs) const {
    for (const FileId& id : opened_)
        if (id == file.id) return true;
    for (const Name& name : names_) {
        if (file.links == 1 && !name.mayBeLink && namesToldApartByName(name.path, openedAs)) continue;
        if (pathIs(system_, name.path, file.id)) return true;
    }
    return false;
}
