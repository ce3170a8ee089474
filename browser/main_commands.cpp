/*
 * Describes the main window's menus, toolbars and commands as constant tables and hands them out
 * as read-only spans. The tables are constexpr arrays at namespace scope, so the spans stay valid
 * for the whole run and keep the order the entries are written in. Commands name their menu by a
 * path that starts with a Menus key and their toolbar by a TCommandBar. The handlers are TfrmMain
 * members, so whatever builds the window from these tables binds each entry to that form.
 */
#include "main_commands.h"

#include "frm_main.h"

namespace {

using B = TCommandBar;

// Each menu pairs a key with its caption, where & marks the mnemonic letter. Every menu path in
// Commands starts with one of these keys, either alone, as in "File", or followed by a submenu
// after a slash, as in "Edit/Effects". Commands with no menu path belong only to a toolbar or the
// file pop-up. Menus are kept in the written order: File, Edit, Thumbnails, View, Window, Help.
constexpr TMenu Menus[] = {{"File", "&File"}, {"Edit", "&Edit"},     {"Thumbnails", "&Thumbnails"},
                           {"View", "&View"}, {"Window", "&Window"}, {"Help", "&Help"}};

// The menu bar on its own line, then the main toolbar, then the slideshow and editing toolbars
// sharing a line (they are never shown together).
constexpr TToolbar Toolbars[] = {
    {"MenuBar", B::None, &TSettings::MenuViz, true, 0, 0},
    {"MainToolbar", B::Main, &TSettings::ToolbarViz, true, 1, 0},
    {"SlideshowToolbar", B::Slideshow, nullptr, false, 2, 0},
    {"EditingToolbar", B::Editing, &TSettings::EditingViz, false, 2, 1}};

// clang-format off
constexpr TCommand Commands[] = {
    // Toolbar-only buttons of the main toolbar.
    {"btnfirst", nullptr, "First", "First image", B::Main, "go-first", nullptr, &TfrmMain::firstbtnClick},
    {"btnprevious", nullptr, "Previous", "Previous image", B::Main, "go-previous", nullptr, &TfrmMain::firstbtnClick},
    {"btnnext", nullptr, "Next", "Next image", B::Main, "go-next", nullptr, &TfrmMain::firstbtnClick},
    {"btnlast", nullptr, "Last", "Last image", B::Main, "go-last", nullptr, &TfrmMain::firstbtnClick},
    {"btnrandom", nullptr, "Random", "Shows an image at random [*]", B::Main, "media-playlist-shuffle", nullptr, &TfrmMain::btnrandomClick},
    {"btnzoomin", nullptr, "Zoom In", "Zoom In (Ctrl+click: Stretch to Fit) [+]", B::Main, "zoom-in", nullptr, &TfrmMain::btnzoominClick},
    {"btnzoomout", nullptr, "Zoom Out", "Zoom Out (Ctrl+click: Shrink to Fit) [-]", B::Main, "zoom-out", nullptr, &TfrmMain::btnzoomoutClick},
    {"btnstop", nullptr, "Stop", "Stop loading current image (Ctrl+click: Reset All) [0]", B::Main, "process-stop", nullptr, &TfrmMain::btnstopClick},
    {"btnfullscreen", nullptr, "Full Screen", "Show image full screen [Space]", B::Main, "view-fullscreen", nullptr, &TfrmMain::FullScreenbtnClick},
    {"btnslideshow", nullptr, "Slideshow", "Slideshow (Ctrl+click: Reset Slideshow Options) [S]", B::Main, "media-playback-start", nullptr, &TfrmMain::btnSlideshowClick},
    {"btnmultishow", nullptr, "Multishow", "Displays images in sequence in multiple rows and columns", B::Main, "view-grid", nullptr, &TfrmMain::btnMultiShowClick},
    {"btnnewwindow", nullptr, "New Window", "Launch into a new image window [N] (Ctrl+click: Close All Image Windows) ", B::Main, "window-new", nullptr, &TfrmMain::punewindowClick},
    {"btnthumbmode", nullptr, "File Display", "Switch between Thumbnails, Small Thumbs and Filenames", B::Main, "view-list-icons", nullptr, &TfrmMain::SetThumbModeFromCommand},
    {"btnsort", nullptr, "Sort", "File sorting", B::Main, "view-sort-ascending", nullptr, &TfrmMain::popFileSortPopup}, // drops down the File Sorting menu
    {"btnbookmark", nullptr, "Add to Favorites", "Add the selected file(s) to your current Favorites list [B]", B::Main, "bookmark-new"},
    {"btnRemoveBookmark", nullptr, "Remove Favorite", "Removes the selected Favorite(s) [Alt+B]", B::Main, "bookmark-remove"},
    {"Renamebtn", nullptr, "Rename", "Rename the selected file(s)", B::Main, "edit-rename"},
    {"btnMove", nullptr, "Move", "Move the selected file(s) to a new folder [X]", B::Main, "glimmet-move-to-folder"},
    {"btnCopy", nullptr, "Copy", "Copy the selected file(s) to a new folder [C]", B::Main, "glimmet-copy-to-folder"},
    {"Deletebtn", nullptr, "Delete", "Delete the selected file(s) and or file reference(s) [Del]", B::Main, "edit-delete"},
    {"btnemail", nullptr, "E-mail", "E-mails the selected file(s)", B::Main, "mail-send"},
    {"btnFileInfo", nullptr, "File Information", "Show information on the current file", B::Main, "document-properties", nullptr, &TfrmMain::mkFileInfoClick},
    {"Printbtn", nullptr, "Print", "Print the current image  [Ctrl+P]", B::Main, "document-print"},
    {"btnHelp", nullptr, "Help", "Display Help contents [F1]", B::Main, "help-contents"},

    // File menu.
    {"mkOpen", "File", "&Open...", "Open a picture and browse its folder [Ctrl+O]", B::None, nullptr, "Ctrl+O", &TfrmMain::mkOpenClick},
    {"", "File", "-"},
    {"mkAddtoFavorites", "File", "Add to Favorites"},
    {"mkRename", "File", "&Rename..."},
    {"mkCopy", "File", "&Copy..."},
    {"mkMove", "File", "&Move..."},
    {"mkDelete", "File", "&Delete... "},
    {"mkFileInfo", "File", "File Information...", "", B::None, nullptr, nullptr, &TfrmMain::mkFileInfoClick},
    {"mkEmail", "File", "E-mail Image..."},
    {"", "File", "-"},
    {"mkSave", "File", "Save", "Save the current file changes [Ctrl+S]", B::Main, "document-save", "Ctrl+S", &TfrmMain::mkSaveClick},
    {"mkSaveAs", "File", "&Save as...", "", B::None, nullptr, nullptr, &TfrmMain::convertbtnClick},
    {"mkWallpaperCentered", "File/Set Image as Wallpaper", "   Centered"},
    {"mkWallpaperTiled", "File/Set Image as Wallpaper", "   Tiled"},
    {"mkWallpaperStretched", "File/Set Image as Wallpaper", "   Stretched"},
    {"", "File", "-"},
    {"mkPrint", "File", "&Print...", "", B::None, nullptr, "Ctrl+P"},
    {"mkExternalPrint", "File", "External Print...", "", B::None, nullptr, nullptr, nullptr, nullptr, true},
    {"mkCreateHTML", "File", "Create Web Page Thumbnail Index..."},
    {"mkCreateLists", "File", "Create File List..."},
    {"mkThumbsheets", "File", "Create Thumbnail Sheets..."},
    {"", "File", "-"},
    {"mkAcquire", "File", "&Acquire from Camera/Scanner...", "Acquire from Camera/Scanner", B::Main, "scanner"},
    {"mkWatchdirectory", "File", "Watch Folder...", "", B::None, nullptr, nullptr, nullptr, nullptr, true},
    {"mkOptions", "File", "Options..."},
    {"", "File", "-"},
    {"mkExit", "File", "E&xit", "", B::None, nullptr, nullptr, &TfrmMain::mkExitClick},

    // The file pop-up menu's own commands (file_popup.cpp places them).
    {"puFullScreen", nullptr, "Full-screen mode", "", B::None, nullptr, nullptr, &TfrmMain::FullScreenbtnClick},
    {"puFSThumbs", nullptr, "Full Screen Thumbs", "", B::None, nullptr, nullptr, &TfrmMain::mkFSThumbsClick},
    {"mkFileDescription", nullptr, "File Description...", "", B::None, nullptr, nullptr, &TfrmMain::mkFileDescriptionClick},

    // Edit menu and the editing toolbar.
    {"mkUndo", "Edit", "Undo Changes", "Undo the last action [Ctrl+Z]", B::Main, "edit-undo", "Ctrl+Z", &TfrmMain::mkUndoClick},
    {"btnEditFunctions", nullptr, "Edit", "Displays Image Editing functions", B::Editing, "document-edit", nullptr, &TfrmMain::PopEditPopup}, // drops down the editing functions
    {"mkOpenInEditor", "Edit", "Open in &Editor"},
    {"mkClipboard", "Edit", "Copy Image to Clipboard", "Copy the image to the clipboard [Ctrl+C]", B::Editing, "edit-copy", "Ctrl+C", &TfrmMain::imageeditbtnclick},
    {"btnrotate90", nullptr, "Rotate 90", "Rotate Image 90 deg. clockwise", B::Editing, "object-rotate-right", nullptr, &TfrmMain::imageeditbtnclick},
    {"btnrotate270", nullptr, "Rotate 270", "Rotate Image 90 deg. counter-clockwise", B::Editing, "object-rotate-left", nullptr, &TfrmMain::imageeditbtnclick},
    {"mkRotate", "Edit", "&Rotate and Flip Image", "Rotate or Flip the image", B::Editing, "object-flip-horizontal", nullptr, &TfrmMain::imageeditbtnclick},
    {"mkCrop", "Edit", "Crop Image", "Crop the image to remove unwanted sections from its borders", B::Editing, "transform-crop", nullptr, &TfrmMain::imageeditbtnclick},
    {"mkResize", "Edit", "Resize Image", "Resize the image", B::Editing, "transform-scale", nullptr, &TfrmMain::imageeditbtnclick},
    {"mkRedEye", "Edit", "Remove Red Eye", "Remove the red eye effect that occurs with flash photography", B::Editing, "glimmet-red-eye", nullptr, &TfrmMain::imageeditbtnclick},
    {"btnEffects", nullptr, "Effects", "Allows you to perform various color effects on the image", B::Editing, "glimmet-effects", nullptr, &TfrmMain::PopEditPopup}, // drops down the Effects menu
    {"mkBCG", "Edit/Effects", "  BCG Filter", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkHSV", "Edit/Effects", "  HSV Filter", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkRGB", "Edit/Effects", "  RGB Filter", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkGreyScale", "Edit/Effects", "  Grey Scale", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkSharpen", "Edit/Effects", "  Sharpen Image", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkSmooth", "Edit/Effects", "  Smooth Image", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},
    {"mkContour", "Edit/Effects", "  Contour Image", "", B::None, nullptr, nullptr, &TfrmMain::imageeditbtnclick},

    // Thumbnails menu.
    {"mkFilterAll", "Thumbnails/File Filter", "All Image Formats", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterFiles", "Thumbnails/File Filter", "All Files", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterGIF", "Thumbnails/File Filter", "Compuserve GIF (*.gif)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterJPEG", "Thumbnails/File Filter", "JPEG Image (*.jpg, *.jpeg)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterPortable", "Thumbnails/File Filter", "Portable Formats (*.pbm, *.pgm, *.ppm)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterPNG", "Thumbnails/File Filter", "Portable Network Graphics (*.png)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterTIFF", "Thumbnails/File Filter", "Tagged Image File Format (*.tif)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterTGA", "Thumbnails/File Filter", "Truevision Targa (*.tga)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterPCX", "Thumbnails/File Filter", "PC Paintbrush (*.pcx)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterBMP", "Thumbnails/File Filter", "Windows Bitmap (*.bmp, *.rle, *.dib)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterICO", "Thumbnails/File Filter", "Windows Icon (*.ico)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterWMF", "Thumbnails/File Filter", "Windows Metafiles (*.wmf,*.emf)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterWebP", "Thumbnails/File Filter", "WebP Image (*.webp)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterHEIF", "Thumbnails/File Filter", "HEIF and AVIF Image (*.heic, *.heif, *.avif)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterJXL", "Thumbnails/File Filter", "JPEG XL Image (*.jxl)", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkFilterFalse", "Thumbnails/File Filter", "Glimmet False Extensions", "", B::None, nullptr, nullptr, &TfrmMain::mkeffalseClick},
    {"mkSortName", "Thumbnails/File Sorting", "Filename", "", B::None, nullptr, nullptr, &TfrmMain::mkSortClick},
    {"mkSortType", "Thumbnails/File Sorting", "File Type", "", B::None, nullptr, nullptr, &TfrmMain::mkSortClick},
    {"mkSortSize", "Thumbnails/File Sorting", "File Size", "", B::None, nullptr, nullptr, &TfrmMain::mkSortClick},
    {"mkSortDate", "Thumbnails/File Sorting", "File Date", "", B::None, nullptr, nullptr, &TfrmMain::mkSortClick},
    {"", "Thumbnails/File Sorting", "-"},
    {"mkSortDescending", "Thumbnails/File Sorting", "Descending", "", B::None, nullptr, nullptr, &TfrmMain::mkSortClick},
    {"", "Thumbnails", "-"},
    {"pukFilenames", "Thumbnails", "Filenames", "", B::None, nullptr, nullptr, &TfrmMain::SetThumbModeFromCommand},
    {"pukSmallThumbs", "Thumbnails", "Small Thumbs", "", B::None, nullptr, nullptr, &TfrmMain::SetThumbModeFromCommand},
    {"pukThumbnails", "Thumbnails", "Thumbnails", "", B::None, nullptr, nullptr, &TfrmMain::SetThumbModeFromCommand},
    {"mkFSThumbs", "Thumbnails", "Show Thumbnails Full-Screen", "", B::None, nullptr, nullptr, &TfrmMain::mkFSThumbsClick},

    // View menu and the slideshow toolbar.
    {"mkFullScreen", "View", "&Full Screen &View", "", B::None, nullptr, nullptr, &TfrmMain::FullScreenbtnClick},
    {"mkNewWindow", "View", "Open in &New Window", "", B::None, nullptr, nullptr, &TfrmMain::punewindowClick},
    {"mkSlideshow", "View", "&Slideshow", "", B::None, nullptr, nullptr, &TfrmMain::btnSlideshowClick},
    {"mkMultishow", "View", "Multishow", "", B::None, nullptr, nullptr, &TfrmMain::btnMultiShowClick},
    {"btnssdown", nullptr, "Reverse", "Show files in reverse order", B::Slideshow, "media-seek-backward", nullptr, &TfrmMain::SlideshowOrderClick},
    {"btnssup", nullptr, "Forward", "Show files in a sequential order", B::Slideshow, "media-seek-forward", nullptr, &TfrmMain::SlideshowOrderClick},
    {"btnssrandom", nullptr, "Random", "Show files in a random order", B::Slideshow, "media-playlist-shuffle", nullptr, &TfrmMain::SlideshowOrderClick},
    {"btnssloop", nullptr, "Loop", "Loops the slideshow continuously", B::Slideshow, "media-playlist-repeat", nullptr, &TfrmMain::btnssloopClick},
    {"btnssname", nullptr, "Show Name", "Shows the file name during the slideshow", B::Slideshow, "glimmet-show-name", nullptr, &TfrmMain::BtnssnameClick},
    {"mkZoom10", "View/Zoom", "   10%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom25", "View/Zoom", "   25%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom50", "View/Zoom", "   50%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom75", "View/Zoom", "   75%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom100", "View/Zoom", "   100%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom125", "View/Zoom", "   125%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom150", "View/Zoom", "   150%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom175", "View/Zoom", "   175%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkZoom200", "View/Zoom", "   200%", "", B::None, nullptr, nullptr, &TfrmMain::mkZoomClick},
    {"mkCustom", "View/Zoom", "   Custom...", "", B::None, nullptr, nullptr, &TfrmMain::mkCustomClick},
    {"mkfast", "View", "&Fast Loading", "Fast Loading [F]", B::Main, "glimmet-fast", nullptr, &TfrmMain::btnFastClick},
    {"mkMenu", "View/Display Settings", "Menu Bar", "", B::None, nullptr, nullptr, &TfrmMain::ToggleBar, &TSettings::MenuViz},
    {"mkmaintoolbar", "View/Display Settings", "Main Toolbar", "", B::None, nullptr, nullptr, &TfrmMain::ToggleBar, &TSettings::ToolbarViz},
    {"mkSlideshowToolbar", "View/Display Settings", "Slideshow Toolbar", "", B::None, nullptr, nullptr, &TfrmMain::ToggleBar, &TSettings::SlideshowViz},
    {"mkEditingToolbar", "View/Display Settings", "Editing Toolbar", "", B::None, nullptr, nullptr, &TfrmMain::ToggleBar, &TSettings::EditingViz},
    {"mkStatusBar", "View/Display Settings", "Status Bar", "", B::None, nullptr, nullptr, &TfrmMain::ToggleBar, &TSettings::StatusViz},
    {"", "View/Display Settings", "-"},
    {"mkResetSettings", "View/Display Settings", "Reset Settings", "", B::None, nullptr, nullptr, &TfrmMain::mkResetSettingsClick},

    // Window menu.
    {"mkCloseAllWindows", "Window", "&Close all other windows", "", B::None, nullptr, nullptr, &TfrmMain::mkCloseallClick},
    {"mkAddWindowsToFavorites", "Window", "&Add all other windows to Favorites", "", B::None, nullptr, nullptr, &TfrmMain::mkaddallClick},

    // Help menu.
    {"Contents1", "Help", "&Contents"},
    {"mkkeyboard", "Help", "&Keyboard Shortcuts"},
    {"mkGettingStarted", "Help", "&Getting Started", "", B::None, nullptr, nullptr, &TfrmMain::mkGettingStartedClick},
    {"mkTipOfTheDay", "Help", "&Tip of the Day", "", B::None, nullptr, nullptr, &TfrmMain::mkTipOfTheDayClick},
    {"", "Help", "-"},
    {"About1", "Help", "&About..."},
};
// clang-format on

} // namespace

// A view over Menus, in the order File, Edit, Thumbnails, View, Window, Help. It needs no lifetime
// handling because the array has static storage.
std::span<const TMenu> MainMenus() {
    return Menus;
}

// Each entry gives an object name, a menu path, a caption, a hint with its key in brackets, a bar,
// an icon name, shortcut text, a TfrmMain handler and, for the bar toggles, the TSettings member
// they switch. An empty name with the caption "-" is a separator. Some entries, such as mkSave or
// mkUndo, have both a menu path and B::Main, so they are both a menu item and a main toolbar
// button. Several entries share one handler, such as mkZoomClick or imageeditbtnclick. Entries
// that leave the handler out carry none.
std::span<const TCommand> MainCommands() {
    return Commands;
}

// Each toolbar gives its name, its TCommandBar, the TSettings member for its visibility or
// nullptr, a flag, its line, and its place on that line. The menu bar uses B::None because no
// command names it as its bar. For the menu bar and the main and editing toolbars, the visibility
// members are the same ones the ToggleBar commands under "View/Display Settings" switch.
std::span<const TToolbar> MainToolbars() {
    return Toolbars;
}
