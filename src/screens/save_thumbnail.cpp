/*
 * Picks the picture for a slot's thumbnail and turns it into the bytes a slot file stores; the
 * caller owns the reference it gets from ThumbnailSource and passes the surface on to
 * MakeThumbnail.
 */
#include "screens/save_thumbnail.h"

#include <cstring>
#include <string>

#include "archive/archive.h"
#include "archive/title_archives.h"
#include "base/ref_counted.h"
#include "dxdraw/surfaces.h"
#include "presentation/picture_loader.h"
#include "presentation/scene.h"
#include "presentation/screen_state.h"
#include "screens/save_slot_format.h"

Surface* ThumbnailSource() {
    const ScreenStateRecord& background = ScreenState.background;
    if (background.state == 2 && ScriptArchive) {
        std::string name = "thumb/" + std::string(background.name, strnlen(background.name, 3));
        if (ArchiveEntryExists(ScriptArchive, (name + ".tif").c_str()) ||
            ArchiveEntryExists(ScriptArchive, (name + ".png").c_str()))
            return LoadPicture(ScriptArchive, name.c_str());
    }
    // The added reference makes both paths alike: the caller releases whatever it gets.
    if (PictureSurface) PictureSurface->AddRef();
    return PictureSurface;
}

void MakeThumbnail(Surface* source, uint8_t* thumbnail) {
    std::memset(thumbnail, 0, kSlotThumbnailBytes);
    StoreThumbnailHeader(thumbnail);
    // Null for a missing source and for a surface that is not a Surface32; the header written
    // above then stands over zero pixels.
    auto* picture = dynamic_cast<Surface32*>(source);
    if (!picture) return;
    RefPtr<Surface> small = RefPtr<Surface>::Adopt(CreateSurface(32));
    if (!small->Create(kThumbnailWidth, kThumbnailHeight)) return;
    small->StretchBlit(small->ImageRect(), picture, picture->ImageRect());
    // The DIB's rows start with the bottom one, as the file keeps them.
    const uint8_t* rows = small->PixelAddress(0, kThumbnailHeight - 1);
    // The 40 header bytes and 105 rows of 560 bytes fill 58840 of the 65576; the rest stays zero.
    std::memcpy(thumbnail + kBitmapInfoHeaderSize, rows, size_t(small->RowBytes()) * kThumbnailHeight);
}
