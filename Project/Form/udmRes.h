#pragma once
// The picture lists of the directory window: il32 for its main toolbar, il24 for its actions and
// status bar. The same index holds the same picture in both sizes; a disabled item shows its
// picture in grey, drawn by the widget set from the picture itself.
#include <QIcon>
#include <vector>

class TImageList {
public:
    TImageList(int size, int count);
    int Count() const { return int(FImages.size()); }
    int Size() const { return FSize; }
    // The picture at the index; a null icon for a place without a picture.
    QIcon Icon(int index) const;
    void SetIcon(int index, const QIcon& icon);

private:
    int FSize;
    std::vector<QIcon> FImages;
};

class TdmRes {
public:
    static constexpr int ImageCount = 49;

    TdmRes();
    ~TdmRes();
    TdmRes(const TdmRes&) = delete;
    TdmRes& operator=(const TdmRes&) = delete;

    // One icon holding every size of the picture: a button shows the size of its bar, drawn from
    // a picture of twice that size on a screen scaled by 2.
    QIcon Picture(int index) const;

    TImageList il32;
    TImageList il24;
};

// The program's image module while it exists.
extern TdmRes* dmRes;
