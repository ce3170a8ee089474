#pragma once
// TdlgThumbView: the thumbnail grid on its own over a whole screen. The dialog borrows the main
// window's grid as its only content and hands it back however it closes, so the grid is never
// freed with it.

#include <QDialog>
#include <QPointer>

#include <functional>

class TlbxThumbGrid;

class TdlgThumbView : public QDialog {
public:
    // A frameless modal window over the screen of `owner`, holding the grid; the grid's former
    // parent gets it back on close.
    TdlgThumbView(TlbxThumbGrid& grid, QWidget& owner);
    ~TdlgThumbView() override;
    TdlgThumbView(const TdlgThumbView&) = delete;
    TdlgThumbView& operator=(const TdlgThumbView&) = delete;

    // Covers the owner's screen and takes the keys to the grid.
    void ShowOverScreen();
    // Once the grid is back with its former parent, still hidden for its owner to place.
    std::function<void()> OnClosed;

protected:
    void done(int result) override;

private:
    void GiveBack();

    QPointer<TlbxThumbGrid> FGrid;
    QPointer<QWidget> FHome;
    QWidget& FOwner;
};
