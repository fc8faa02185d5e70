/*
 * Turns one picture into a BMP on disk. The input is read whole into memory, its kind is picked
 * from its leading bytes, a surface is filled from it, and that surface is saved. Each stage
 * reports failure with an empty optional or a null handle, which PictureCommand turns into a
 * message and exit code 1, so no output is started unless the decode succeeded.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "dxdraw/dxdraw.h"
#include "dxdraw/picture_decoders.h"
#include "dxdraw/surfaces.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "tool_commands.h"

const char kPictureUsage[] = "picture IN OUT.bmp   (IN: a file, or PACK:ENTRY)";

namespace {

// The size test comes first, so input shorter than the magic, empty input included, never reaches
// memcmp. The explicit length lets a magic hold a NUL byte, as the TIFF ones do.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// The bytes of a file, or of an entry when the name is PACK:ENTRY and no such file exists.
// A missing file, pack or entry is said in the tool's words.
std::optional<std::vector<uint8_t>> ReadInput(const std::string& in, std::string* error) {
    // The last colon splits the name: C:\data.pac:a.hbm gives the pack C:\data.pac and the entry
    // a.hbm.
    size_t colon = in.rfind(':');
    if (platform::IsRegularFile(in) || colon == std::string::npos) {
        std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(in);
        if (!bytes) *error = CannotRead(in);
        return bytes;
    }
    std::string packPath = in.substr(0, colon);
    ArchiveHandle pack(OpenArchive(packPath.c_str()));
    if (!pack) {
        *error = platform::IsRegularFile(packPath) ? "not a data pack: " + packPath : CannotRead(packPath);
        return std::nullopt;
    }
    std::string entry = platform::Utf8ToCp932(in.substr(colon + 1));
    if (!ArchiveEntryExists(pack.get(), entry.c_str())) {
        *error = "no entry '" + in.substr(colon + 1) + "' in " + packPath;
        return std::nullopt;
    }
    uint32_t size = 0;
    ArchiveBuffer content(LoadArchiveEntry(pack.get(), entry.c_str(), nullptr, &size));
    return std::vector<uint8_t>(content.get(), content.get() + size);
}

// The engine's loader for the picture's kind: JPEG and TIFF through their decoders, HBM into the 16-bit
// surface that alone reads it, BMP and PNG through the 32-bit surface's load.
RefPtr<Surface> Decode(const std::vector<uint8_t>& bytes) {
    // Drops a reason left by an earlier decode, so that the one PictureCommand takes after a
    // failure belongs to this picture.
    TakeDecodeFailure();
    if (StartsWith(bytes, "\xFF\xD8", 2)) return RefPtr<Surface>::Adopt(LoadJpegSurface(bytes));
    // TIFF comes in two byte orders, II little-endian and MM big-endian; the 16-bit 42 ('*') that
    // follows is stored in that order.
    if (StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4)) {
        std::optional<PackedDib> dib = LoadTiffDib(bytes);
        RefPtr<Surface> surface = RefPtr<Surface>::Adopt(CreateSurface(32));
        if (!dib || !surface->SetFromPackedDib(dib->Bytes())) return {};
        return surface;
    }
    RefPtr<Surface> surface = RefPtr<Surface>::Adopt(CreateSurface(StartsWith(bytes, "HBM", 3) ? 16 : 32));
    if (!surface->LoadFromBytes(bytes)) return {};
    return surface;
}

bool EndsWithNoCase(const std::string& text, std::string_view end) {
    // Comparing the sizes first keeps the subtraction from wrapping when the text is shorter than
    // the ending.
    return text.size() >= end.size() && platform::EqualsNoCase(text.substr(text.size() - end.size()), end);
}

}  // namespace

int PictureCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) return ToolFail(std::string("usage: orventis-tool ") + kPictureUsage);
    if (!EndsWithNoCase(args[1], ".bmp"))
        return ToolFail("the output is written as BMP: name it OUT.bmp, not " + args[1]);
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = ReadInput(args[0], &error);
    if (!bytes) return ToolFail(error);
    RefPtr<Surface> surface = Decode(*bytes);
    if (!surface) {
        std::string reason = platform::Cp932ToUtf8(TakeDecodeFailure());
        return ToolFail("cannot decode picture " + args[0] + ": " +
                        (reason.empty() ? "not a picture the engine reads" : reason));
    }
    if (!surface->SaveBmp(args[1].c_str())) return ToolFail("cannot write " + args[1]);
    return 0;
}
