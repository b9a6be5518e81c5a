#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace kestrion::ui {
namespace {

// The folder of the last file chosen, for the next dialog; the home folder until then.
QString& lastFolder()
{
    static QString folder;
    return folder;
}

QString startFolder()
{
    const QString& last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

// Some dialogs (a desktop portal's) ignore the default suffix: a saved file always gets it.
QString withSuffix(const QString& path, const FileDialogRequest& request)
{
    if (request.mode != FileDialogMode::Save || request.defaultSuffix.isEmpty())
        return path;
    const QString suffix = QLatin1Char('.') + request.defaultSuffix;
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

}  // namespace

void chooseFileLater(QWidget* parent, const FileDialogRequest& request, FileChosen chosen)
{
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QString(), startFolder(), request.filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    if (request.mode == FileDialogMode::Open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setDefaultSuffix(request.defaultSuffix);
        if (!request.suggestedName.isEmpty())
            dialog->selectFile(request.suggestedName);
    }
    QObject::connect(dialog, &QFileDialog::finished, dialog,
                     [dialog, request, owned = parent != nullptr, owner = QPointer<QWidget>(parent),
                      chosen = std::move(chosen)](int result) {
                         if (owned && !owner)
                             return;
                         const QStringList files = dialog->selectedFiles();
                         if (result != QDialog::Accepted || files.isEmpty()) {
                             chosen(QString());
                             return;
                         }
                         lastFolder() = QFileInfo(files.constFirst()).absolutePath();
                         chosen(withSuffix(files.constFirst(), request));
                     });
    dialog->open();
}

}  // namespace kestrion::ui
