#include "screens/save_load_dialog.h"

#include <cstdio>
#include <vector>

#include "app/dialog_boxes.h"
#include "dxdraw/packed_dib.h"
#include "platform/text_encoding.h"
#include "resources/dialog_resources.h"
#include "screens/save_slots.h"
#include "screens/system_data.h"

using platform::Dialog;
using platform::DialogMessage;

namespace {

// The width of the comment column in SlotLine and the byte limit that Comment applies before
// storing.
constexpr size_t kCommentFieldBytes = 30;
constexpr uint32_t kThumbnailGrey = 0x808080;

// The stored thumbnail as top-down 0xRRGGBB pixels; empty when there is none.
std::vector<uint32_t> ThumbnailPixels(int fileNumber) {
    std::vector<uint8_t> stored(kSlotThumbnailBytes);
    // A failed read gives an empty vector, which ShowThumbnail takes as no picture.
    if (!ReadSlotThumbnail(fileNumber, stored.data())) return {};
    std::vector<uint32_t> pixels(static_cast<size_t>(kThumbnailWidth) * kThumbnailHeight);
    const size_t rowBytes = static_cast<size_t>(kThumbnailWidth) * 4;
    for (int y = 0; y < kThumbnailHeight; ++y) {
        // The stored rows run bottom-up after the bitmap header, so y = 0 reads the last stored
        // row. At 4 bytes a pixel the rows need no padding.
        const uint8_t* row =
            stored.data() + kBitmapInfoHeaderSize + static_cast<size_t>(kThumbnailHeight - 1 - y) * rowBytes;
        for (int x = 0; x < kThumbnailWidth; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * 4;
            // Stored bytes are blue, green, red and one ignored byte: 10 20 30 00 in hex becomes
            // 0x302010.
            pixels[static_cast<size_t>(y) * kThumbnailWidth + x] = static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
        }
    }
    return pixels;
}

}  // namespace

std::string SlotLine(int fileNumber, bool marked) {
    char line[128];
    char marker = marked ? '>' : ' ';
    uint8_t header[kSlotHeaderBytes];
    // A slot that exists but whose header cannot be read gets the same dashed line as a missing
    // one.
    if (SaveSlotExists(fileNumber) && ReadSlotHeader(fileNumber, header)) {
        SlotHeader h = DecodeSlotHeader(header);
        std::snprintf(line, sizeof line, "%c%02d %04d/%02d/%02d %02d:%02d:%02d %-30s ", marker, fileNumber, h.time.year,
                      h.time.month, h.time.day, h.time.hour, h.time.minute, h.time.second, h.comment);
    } else {
        std::snprintf(line, sizeof line, "%c%02d ----/--/-- --:--:-- --------------------", marker, fileNumber);
    }
    return line;
}

void FillSlotList(Dialog& dialog, const SaveLoadParams& params) {
    std::vector<std::string> lines;
    // The loop counts file numbers but preselected is zero-based: 4 marks file 5, and -1 marks no
    // line.
    for (int i = 1; i <= params.lineCount; ++i) lines.push_back(SlotLine(i, i - 1 == params.preselected));
    dialog.SetItems(IDC_SLOT_LIST, std::move(lines));
}

platform::DialogProc SaveLoadDialog::Procedure() { return platform::ProcedureOf(*this); }

bool SaveLoadDialog::Handle(Dialog& dialog, DialogMessage message, int id, int code, int) {
    switch (message) {
        case DialogMessage::Init:
            Init(dialog);
            return true;
        case DialogMessage::Focus:
            // Ok needs this only in load mode, where a focused comment field changes what OK does.
            if (id == IDC_SLOT_COMMENT && params_.mode == kLoadMode) commentFocus_ = code == 1;
            return true;
        case DialogMessage::Scroll:
            return false;
        case DialogMessage::Command:
            break;
    }
    switch (id) {
        case IDC_SLOT_LIST:
            if (code == platform::kNotifySelectionChanged) SelectionChanged(dialog);
            // In save mode a double click does nothing here, so saving goes through OK and its
            // overwrite question.
            if (code == platform::kNotifyDoubleClick && params_.mode == kLoadMode) {
                int line = dialog.Selection(IDC_SLOT_LIST);
                if (line >= 0 && SaveSlotExists(line + 1)) dialog.End(line);
            }
            return true;
        case platform::kDialogOk:
            Ok(dialog);
            return true;
        case platform::kDialogCancel:
            dialog.End(-1);
            return true;
        case IDC_SLOT_REWRITE:
            Rewrite(dialog);
            return true;
        case IDC_SLOT_DELETE:
            Delete(dialog);
            return true;
        default:
            return false;
    }
}

void SaveLoadDialog::Init(Dialog& dialog) {
    dialog.SetCaption(params_.mode == kSaveMode ? "セーブ" : "ロード");
    FillSlotList(dialog, params_);
    dialog.SetLimit(IDC_SLOT_COMMENT, static_cast<int>(kCommentFieldBytes));
    if (params_.mode == kSaveMode) {
        // Saving stores the comment along with the slot, so save mode offers no separate rewrite.
        dialog.Show(IDC_SLOT_REWRITE, false);
        dialog.SetText(platform::kDialogOk, "セーブ");
    }
    dialog.SetImage(IDC_SLOT_THUMBNAIL, {}, 0, 0);
    dialog.SetSelection(IDC_SLOT_LIST, params_.preselected);
    // SelectionChanged reads the selection back from the list, so the line has to be set first.
    // With -1 it returns at once.
    SelectionChanged(dialog);
    dialog.SetFocus(IDC_SLOT_LIST);
    // Cleared last, so that focus changes during set-up cannot leave it true and turn the first OK
    // into a rewrite.
    commentFocus_ = false;
}

void SaveLoadDialog::SelectionChanged(Dialog& dialog) {
    int line = dialog.Selection(IDC_SLOT_LIST);
    if (line < 0) return;
    int fileNumber = line + 1;
    bool exists = SaveSlotExists(fileNumber) != 0;
    uint8_t header[kSlotHeaderBytes];
    std::string comment;
    // An unreadable header leaves the comment empty, though the slot still counts as existing for
    // the buttons.
    if (exists && ReadSlotHeader(fileNumber, header)) comment = DecodeSlotHeader(header).comment;
    // Loading, rewriting and deleting need an existing slot. Save mode skips this because an empty
    // slot is a valid target.
    if (params_.mode == kLoadMode) {
        for (int button : {platform::kDialogOk, static_cast<int>(IDC_SLOT_REWRITE), static_cast<int>(IDC_SLOT_DELETE)})
            dialog.Enable(button, exists);
    }
    dialog.SetText(IDC_SLOT_COMMENT, comment);
    // 0 stands for no slot, which is free to use because file numbers start at 1.
    ShowThumbnail(dialog, exists ? fileNumber : 0);
}

void SaveLoadDialog::ShowThumbnail(Dialog& dialog, int fileNumber) {
    std::vector<uint32_t> pixels = fileNumber ? ThumbnailPixels(fileNumber) : std::vector<uint32_t>();
    if (pixels.empty())
        dialog.SetImage(IDC_SLOT_THUMBNAIL, {}, 0, 0);
    else
        dialog.SetImage(IDC_SLOT_THUMBNAIL, std::move(pixels), kThumbnailWidth, kThumbnailHeight);
}

std::string SaveLoadDialog::Comment(Dialog& dialog) {
    std::string comment = dialog.Text(IDC_SLOT_COMMENT);
    // The cut falls on a character boundary, so a multibyte character is dropped whole rather than
    // split.
    comment.resize(platform::CharBoundaryBefore(comment, kCommentFieldBytes));
    return comment;
}

void SaveLoadDialog::Ok(Dialog& dialog) {
    int line = dialog.Selection(IDC_SLOT_LIST);
    if (params_.mode == kLoadMode) {
        // OK while the comment field has focus stores the edited comment instead of loading. Focus
        // then goes to the list, so that a following OK loads.
        if (commentFocus_) {
            Rewrite(dialog);
            dialog.SetFocus(IDC_SLOT_LIST);
            return;
        }
        if (line >= 0 && SaveSlotExists(line + 1)) dialog.End(line);
        return;
    }
    if (line < 0) return;
    int fileNumber = line + 1;
    // Only an occupied slot asks first. Answering No keeps the dialog open with nothing written.
    if (SaveSlotExists(fileNumber)) {
        char question[96];
        std::snprintf(question, sizeof question, "%d番のデータに上書きしてもよろしいですか？", fileNumber);
        if (!AskYesNoBox(question, "上書き")) return;
    }
    if (!SaveToSlot(fileNumber, Comment(dialog).c_str())) {
        // The player keeps the dialog to try another slot; the slot file as it was is intact.
        ShowDialogNotice("セーブできませんでした。", "セーブ");
        return;
    }
    dialog.End(line);
}

void SaveLoadDialog::Rewrite(Dialog& dialog) {
    int line = dialog.Selection(IDC_SLOT_LIST);
    if (line < 0) return;
    // For an empty slot the test stops before the rewrite, so there is neither a change nor a
    // notice.
    if (SaveSlotExists(line + 1) && !RewriteSlotComment(line + 1, Comment(dialog).c_str()))
        ShowDialogNotice("コメントを修正できませんでした。", "修正");
    // The rows contain the comment, so they are built anew and the line selected again.
    // SelectionChanged then rereads the file, which puts the stored comment back in the field if
    // the rewrite failed.
    FillSlotList(dialog, params_);
    dialog.SetSelection(IDC_SLOT_LIST, line);
    SelectionChanged(dialog);
}

void SaveLoadDialog::Delete(Dialog& dialog) {
    int line = dialog.Selection(IDC_SLOT_LIST);
    if (line < 0 || !SaveSlotExists(line + 1)) return;
    char question[96];
    std::snprintf(question, sizeof question, "%d番のデータを削除してもよろしいですか？", line + 1);
    if (!AskYesNoBox(question, "削除")) return;
    if (DeleteSlotFile(line + 1) != 0) ShowDialogNotice("削除できませんでした。", "削除");
    // Refilled after a failed deletion too, so the rows show what is on disk. Ok, Rewrite and
    // Delete each check for a negative line and do nothing until a new one is selected.
    FillSlotList(dialog, params_);
    // No line is selected now: nothing of the deleted slot stays in sight.
    dialog.SetText(IDC_SLOT_COMMENT, "");
    ShowThumbnail(dialog, 0);
}

int ShowSaveLoadDialog(int mode) {
    SaveLoadParams params;
    params.mode = mode;
    params.preselected = SystemData.lastSlotIndex;
    SaveLoadDialog procedure(params);
    int slot = RunGameDialog(SaveLoadDialogTemplate(), procedure.Procedure());
    // Cancelling, or loading, leaves the last slot index alone. After a save to file 5 it is 4,
    // and the next opening marks and selects that line.
    if (mode == kSaveMode && slot != -1) SystemData.lastSlotIndex = slot;
    return slot;
}
