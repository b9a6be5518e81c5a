#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kestrion::ui {

enum class FileDialogMode { Open, Save };

struct FileDialogRequest {
    FileDialogMode mode = FileDialogMode::Open;
    QString filter;
    // Offered as the file's name when saving; empty offers none.
    QString suggestedName;
    // Added to a saved name that has none; empty adds nothing.
    QString defaultSuffix;
};

// The chosen path, or an empty one when the dialog was cancelled.
using FileChosen = std::function<void(const QString& path)>;

// Lets the user choose a file and tells chosen when done; tests put their own in place of the dialog.
using FileChooser = std::function<void(const FileDialogRequest& request, FileChosen chosen)>;

// Opens a file dialog over parent's window and returns at once; chosen is called when it closes,
// unless parent went first. It opens in the folder of the last file chosen, first the home folder;
// a saved file's name always ends in the default suffix.
void chooseFileLater(QWidget* parent, const FileDialogRequest& request, FileChosen chosen);

}  // namespace kestrion::ui
