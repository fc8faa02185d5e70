#pragma once
#include <cstdint>
#include <string>

#include "platform/dialog_model.h"

inline constexpr int kSaveMode = 0;
inline constexpr int kLoadMode = 1;
inline constexpr int kSlotLineCount = 99;

// What the opener gives the save and load dialog.
struct SaveLoadParams {
    int32_t mode = kSaveMode;
    int32_t lineCount = kSlotLineCount;
    int32_t preselected = -1;  // the last slot index, -1 none
};

// The list line of a file number (1 to 99): date, time and comment of its slot, or the dashed form.
std::string SlotLine(int fileNumber, bool marked);
// Puts the 99 lines into the list; the marker goes on the line of the preselected slot.
void FillSlotList(platform::Dialog& dialog, const SaveLoadParams& params);

// The procedure of dialog 110; the dialog ends with the slot index chosen, or -1.
class SaveLoadDialog {
public:
    explicit SaveLoadDialog(const SaveLoadParams& params) : params_(params) {}
    bool Handle(platform::Dialog& dialog, platform::DialogMessage message, int id, int code, int value);
    platform::DialogProc Procedure();
    bool CommentHasFocus() const { return commentFocus_; }

private:
    void Init(platform::Dialog& dialog);
    void SelectionChanged(platform::Dialog& dialog);
    void ShowThumbnail(platform::Dialog& dialog, int fileNumber);
    void Ok(platform::Dialog& dialog);
    void Rewrite(platform::Dialog& dialog);
    void Delete(platform::Dialog& dialog);
    std::string Comment(platform::Dialog& dialog);

    SaveLoadParams params_;
    bool commentFocus_ = false;
};

// Runs dialog 110 in save or load mode over the game window. A save makes its slot the last slot index.
// Answers the slot index (0 to 98), or -1 when cancelled.
int ShowSaveLoadDialog(int mode);
