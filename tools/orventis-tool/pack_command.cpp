/*
 * Creates, lists and extracts data packs for the command line. Listing and extracting open the
 * pack through one helper, which returns the archive together with its file list. Extraction
 * settles which entries are wanted, then for each one vets the name, confirms the look-up and only
 * then touches the disk. Names are code page 932 inside a pack and UTF-8 in messages and output
 * paths, so they are converted at those borders. Failures are printed where they are found and
 * travel up as a nonzero exit code.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_pack.h"
#include "pack/pack_listing.h"
#include "pack/pack_writer.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "tool_commands.h"

namespace {

// An entry name for messages: control bytes (a NUL among them) written as \xNN.
std::string ShownName(const std::string& cp932) {
    std::string escaped;
    for (unsigned char c : cp932) {
        // Neither range can be the second byte of a two-byte character, so escaping before the
        // conversion splits none. A line feed comes out as the four characters \x0A, which with
        // the terminator fill the buffer.
        if (c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += hex;
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return platform::Cp932ToUtf8(escaped);
}

int UsageError() { return ToolFail(std::string("usage: orventis-tool ") + kPackUsage); }

int Create(const std::vector<std::string>& args) {
    PackOptions options;
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        // Options and paths may be mixed in any order. A --kind with nothing after it fails this
        // test and ends up as an unknown option.
        if (args[i] == "--kind" && i + 1 < args.size()) {
            const std::string& kind = args[++i];
            if (kind != "3" && kind != "4" && kind != "5" && kind != "6") return ToolFail("unknown pack kind " + kind);
            options.kind = kind[0] - '0';
        } else if (args[i] == "--scramble") {
            options.scramble = true;
        } else if (args[i] == "--deflate") {
            options.deflate = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return ToolFail("unknown option " + args[i]);
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2) return UsageError();
    PackWriter writer(options);
    std::string error;
    if (!AddFolderTree(writer, paths[1], &error) || !writer.Write(paths[0], &error)) return ToolFail(error);
    return 0;
}

// The pack and its file list; a folder, an unknown kind or a damaged tree is refused.
ArchiveHandle OpenPack(const std::string& path, std::vector<PackFile>* files, std::string* error) {
    ArchiveHandle archive(OpenArchive(path.c_str()));
    // The cast gives null both for a failed open and for an archive of another type, such as a
    // folder. The pointer is only borrowed; the handle keeps ownership.
    auto* pack = dynamic_cast<Archive3*>(archive.get());
    if (!pack) {
        *error = platform::IsRegularFile(path) || platform::IsDirectory(path) ? "not a data pack: " + path
                                                                              : CannotRead(path);
        return nullptr;
    }
    if (!ListPackFiles(*pack, files, error)) {
        *error = "broken archive '" + path + "': " + *error;
        return nullptr;
    }
    // The listed records are entries of this archive's directory, so the caller keeps the handle
    // for as long as it uses the list.
    return archive;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) return UsageError();
    std::vector<PackFile> files;
    std::string error;
    ArchiveHandle archive = OpenPack(args[0], &files, &error);
    if (!archive) return ToolFail(error);
    for (const PackFile& file : files)
        std::printf("%s %u %u\n", ShownName(file.path).c_str(), file.record->storedSize, file.record->unpackedSize);
    return 0;
}

// DEST_DIR joined with the entry's folders, or empty with the reason the name cannot be written there.
std::filesystem::path OutputPath(const std::string& dest, const std::string& entryPath, std::string* reason) {
    // Later calls take the name as a C string, which would end at the NUL and mean a different
    // entry.
    if (entryPath.find('\0') != std::string::npos) {
        *reason = "its name holds a NUL byte";
        return {};
    }
    std::filesystem::path out(dest);
    // Conversion comes before the checks because the second byte of a code page 932 character can
    // equal a backslash, which a search of the raw bytes would mistake for one.
    std::string utf8 = platform::Cp932ToUtf8(entryPath);
    size_t start = 0;
    // Takes one part per turn: "bgm/BGM01.ogg" appends "bgm", then "BGM01.ogg". A leading, doubled
    // or trailing slash shows up as an empty part and is refused, so no absolute path can replace
    // dest.
    for (;;) {
        size_t slash = utf8.find('/', start);
        std::string part = utf8.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.find('\\') != std::string::npos) {
            *reason = "its name holds a '\\', which would be part of a file name here";
        } else if (part.empty()) {
            *reason = "its name has an empty folder or file name";
        } else if (part == "." || part == "..") {
            *reason = "its name has a '" + part + "' part, which would leave " + dest;
        }
        // A filled reason is the sign of refusal, so the caller has to pass it in empty.
        if (!reason->empty()) return {};
        out /= part;
        if (slash == std::string::npos) return out;
        start = slash + 1;
    }
}

int ExtractOne(Archive& archive, const PackFile& file, const std::string& dest) {
    std::string shown = ShownName(file.path);
    std::string reason;
    std::filesystem::path out = OutputPath(dest, file.path, &reason);
    if (out.empty()) return ToolFail("refusing entry '" + shown + "': " + reason);
    // The entry is written by name: the name must lead back to this very record.
    int32_t count = 0;
    const ArchiveDirEntry* records = archive.GetDirectory(&count);
    int32_t index = archive.FindEntry(records, count, file.path.c_str());
    // When two records carry the same name the look-up can lead to only one of them; the other
    // stops here instead of being written with the wrong contents.
    if (index < 0 || &records[index] != file.record)
        return ToolFail("broken archive '" + archive.Path() + "': entry '" + shown + "' cannot be looked up");
    std::error_code code;
    std::filesystem::create_directories(out.parent_path(), code);
    // The code is tested rather than the return value, which is also false when the folder already
    // exists.
    if (code) return ToolFail("cannot create " + out.parent_path().string() + ": " + code.message());
    switch (archive.ExtractEntry(file.path.c_str(), out.string().c_str())) {
        case 0:
            return 0;
        case 2:
            return ToolFail("cannot write " + out.string());
        case 3:
            return ToolFail("broken archive '" + archive.Path() + "': entry '" + shown + "' does not decode");
        default:
            return ToolFail("no entry '" + shown + "'");
    }
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() < 2) return UsageError();
    std::vector<PackFile> files;
    std::string error;
    ArchiveHandle archive = OpenPack(args[0], &files, &error);
    if (!archive) return ToolFail(error);
    // These point into files, which must not grow or shrink from here on.
    std::vector<const PackFile*> chosen;
    if (args.size() == 2) {
        for (const PackFile& file : files) chosen.push_back(&file);
    }
    // All names are resolved before anything is written, so a mistyped one leaves the destination
    // untouched. An entry named twice is extracted and counted twice.
    for (size_t i = 2; i < args.size(); ++i) {
        std::string name = platform::Utf8ToCp932(args[i]);
        int32_t count = 0;
        const ArchiveDirEntry* records = archive->GetDirectory(&count);
        int32_t index = archive->FindEntry(records, count, name.c_str());
        const PackFile* found = nullptr;
        // Maps the directory index back to the listed file by the record's address; a name that
        // resolves to something outside the file list is reported as missing.
        for (const PackFile& file : files)
            if (index >= 0 && file.record == &records[index]) found = &file;
        if (!found) return ToolFail("no entry '" + args[i] + "'");
        chosen.push_back(found);
    }
    // Stops at the first failure; files already written stay on disk.
    for (const PackFile* file : chosen)
        if (int code = ExtractOne(*archive, *file, args[1])) return code;
    std::printf("%zu file%s written to %s\n", chosen.size(), chosen.size() == 1 ? "" : "s", args[1].c_str());
    return 0;
}

}  // namespace

const char kPackUsage[] =
    "pack create [--kind 3|4|5|6] [--scramble] [--deflate] OUT.saf SRC_DIR | pack list PACK | "
    "pack extract PACK DEST_DIR [ENTRY...]";

int PackCommand(const std::vector<std::string>& args) {
    if (args.empty()) return UsageError();
    // Drops the verb, so "list a.saf" reaches the handler as just "a.saf" and its argument counts
    // start after it.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "create") return Create(rest);
    if (args[0] == "list") return List(rest);
    if (args[0] == "extract") return Extract(rest);
    return UsageError();
}
