#pragma once
// The record dialog: title, description and kind of one record, edited in place.
#include "uDirectory.h"
#include "ufSimpleDialog.h"

#include <functional>
#include <memory>

namespace Ui {
class TfDirectoryParams;
}

class TfDirectoryParams : public TfSimpleDialog {
    Q_OBJECT
public:
    explicit TfDirectoryParams(QWidget* parent = nullptr);
    ~TfDirectoryParams() override;

    // The record to show and edit; the caller keeps and frees it.
    void SetDirectory(TDirectory* directory) { FDirectory = directory; }
    // The directory's text columns are Windows-1251 (a file made before Unicode): what they
    // cannot hold is refused.
    void SetOnlyWin1251(bool only) { FOnlyWin1251 = only; }
    // Asked, when OK would make the folder an entry, how many records it holds (false: it cannot
    // tell, and the write decides); a folder that holds any stays a folder.
    void SetHeldCount(std::function<bool(int& count)> heldCount) {
        FHeldCount = std::move(heldCount);
    }

protected:
    void DataToControls() override;
    void ControlsToData() override;
    // Refuses, with a message, text that the directory cannot store: in a Windows-1251 directory
    // the characters that code page does not hold are never replaced by others.
    bool ControlsAcceptable() override;

private:
    // The design size at the usual font sizes; larger for a larger font, as far as the screen
    // allows, so that the captions keep room around them and the description lines to write in.
    void FitToFont();

    std::unique_ptr<Ui::TfDirectoryParams> ui;
    TDirectory* FDirectory = nullptr;
    bool FOnlyWin1251 = false;
    std::function<bool(int& count)> FHeldCount;
};
