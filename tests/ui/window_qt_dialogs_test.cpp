// Qt's own dialogs (file and font dialogs, the buttons of the boxes) follow
// the language chosen in the window, at the start and at every switch; the
// texts of the tool's own that stood in English come from the language file.
// And the program's icon, which the window and its dialogs carry.
#include <QFileDialog>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "WindowFixture.h"

#include "AppIcon.h"
#include "QtTranslations.h"

namespace {

struct QtTexts {
    QString fileNameLabel;
    QString yesButton;
    QString fontTitle;
};

// What the widget dialogs of Qt (not the desktop's native ones) show now.
QtTexts CurrentQtTexts()
{
    QtTexts t;
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* label = files.findChild<QLabel*>(QStringLiteral("fileNameLabel")))
        t.fileNameLabel = label->text();
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    t.yesButton = box.button(QMessageBox::Yes)->text();
    QFontDialog font;
    font.setOption(QFontDialog::DontUseNativeDialog);
    t.fontTitle = font.windowTitle();
    return t;
}

class WindowQtDialogsTest : public WindowFixture {
protected:
    void ChooseGermanAtStart()
    {
        QFile ini(path(QStringLiteral("LUMARO.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[SET]\r\nLANGUAGE=1\r\n");
    }
};

}  // namespace

TEST(QtTranslations, ALanguageIsFoundByItsEnglishOrItsOwnName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"German", "de"}, {"deutsch", "de"}, {"English", "en"}, {" French ", "fr"}, {"Elvish", ""}, {"", ""}};
    for (const auto& [name, locale] : cases)
        EXPECT_EQ(LocaleOfLanguage(QLatin1String(name)), QLatin1String(locale)) << name;
}

TEST_F(WindowQtDialogsTest, TheGermanWindowsQtDialogsAreGermanAndFollowEverySwitch)
{
    ChooseGermanAtStart();
    OpenWindow();
    const QtTexts german = CurrentQtTexts();
    EXPECT_EQ(german.fileNameLabel, QStringLiteral("Datei&name:"));
    EXPECT_EQ(german.yesButton, QStringLiteral("&Ja"));
    EXPECT_EQ(german.fontTitle, QStringLiteral("Schriftart auswählen"));

    m_window->ChooseLanguage(0);
    const QtTexts english = CurrentQtTexts();
    EXPECT_EQ(english.fileNameLabel, QStringLiteral("File &name:"));
    EXPECT_EQ(english.yesButton, QStringLiteral("&Yes"));
    EXPECT_EQ(english.fontTitle, QStringLiteral("Select Font"));

    m_window->ChooseLanguage(1);
    EXPECT_EQ(CurrentQtTexts().fileNameLabel, german.fileNameLabel);
}

TEST_F(WindowQtDialogsTest, TheSimulatedNoteAndTheFileHintsFollowTheLanguage)
{
    ChooseGermanAtStart();
    TQORIRMainForm& w = OpenWindow();
    w.SetCaptionNoteText(561);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QOR LUMARO (QOR Single Gas Detector) [2.0.1.2] - simuliertes Gerät"));
    EXPECT_EQ(PlatformErrorHint(ErrorDomain::File, ErrorKind::NotFound, QString()),
              QStringLiteral("Der Ordner existiert nicht. Wählen Sie einen anderen Ordner."));

    w.ChooseLanguage(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QOR LUMARO (QOR Single Gas Detector) [2.0.1.2] - simulated detector"));
    EXPECT_EQ(PlatformErrorHint(ErrorDomain::File, ErrorKind::NotFound, QString()),
              QStringLiteral("The folder does not exist. Choose another folder."));
}

TEST_F(WindowQtDialogsTest, TheIconHoldsEverySizeOfTheIconTheme)
{
    const QIcon icon = ApplicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(size).size(), QSize(size, size)) << size;
    }
}
