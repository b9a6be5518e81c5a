// The file dialog every import and export opens: where it starts and what name a save gives.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "support/temp_dir.h"
#include "ui/file_dialog.h"
#include "ui/qt_app.h"

namespace kestrion::test {
namespace {

using ui::FileDialogMode;
using ui::FileDialogRequest;

QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Opens the dialog, lets `answer` fill and close it, and gives the folder it opened in and the
// path it told (nullopt when it told nothing).
struct Outcome {
    QString openedIn;
    std::optional<QString> chosen;
};
Outcome runDialog(const FileDialogRequest& request, const std::function<void(QFileDialog&)>& answer)
{
    Outcome outcome;
    ui::chooseFileLater(nullptr, request, [&outcome](const QString& path) { outcome.chosen = path; });
    QFileDialog* dialog = nullptr;
    EXPECT_TRUE(waitFor([&] { return (dialog = openDialog()) != nullptr; }, 3000));
    if (!dialog)
        return outcome;
    outcome.openedIn = QDir(dialog->directory()).absolutePath();
    answer(*dialog);
    EXPECT_TRUE(waitFor([&] { return outcome.chosen.has_value(); }, 3000));
    return outcome;
}

TEST(FileDialog, OpensWhereTheLastFileWasChosenAndASavedNameKeepsItsSuffix)
{
    ensureQtApp();
    TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path()));
    const QString homePath = QDir(QString::fromStdString(home.path())).absolutePath();
    std::filesystem::create_directory(home.file("games"));
    std::filesystem::path picked = home.file("games/burst.mac");
    { std::ofstream(picked) << "{}"; }
    const FileDialogRequest save{FileDialogMode::Save, QStringLiteral("Macro Files(*.mac)"), QStringLiteral("Burst"),
                                 QStringLiteral("mac")};
    const FileDialogRequest open{FileDialogMode::Open, QStringLiteral("Macro Files(*.mac)"), QString(), QString()};

    // Cancelled first: nothing chosen, and the next one still opens at home.
    Outcome cancelled = runDialog(save, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(cancelled.openedIn, homePath);
    EXPECT_EQ(cancelled.chosen, QString());

    Outcome saved = runDialog(save, [](QFileDialog& dialog) {
        dialog.selectFile(QStringLiteral("Burst.v2"));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(saved.openedIn, homePath);
    EXPECT_EQ(saved.chosen, homePath + "/Burst.v2.mac");

    Outcome opened = runDialog(open, [&](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(picked.string()));
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(opened.openedIn, homePath);
    EXPECT_EQ(opened.chosen, QString::fromStdString(picked.string()));

    Outcome next = runDialog(save, [](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(next.openedIn, homePath + "/games");
    qputenv("HOME", oldHome);
}

}  // namespace
}  // namespace kestrion::test
