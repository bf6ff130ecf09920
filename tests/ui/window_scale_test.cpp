// The main window at 150 % on a 1920x1080 screen (1280x720 in the window's
// units): whatever the placement saved, factory mode or the font, the window
// lies whole on the screen with its status line, and the panels scroll.
#include <QAction>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "AppIcon.h"
#include "ProfileFile.h"
#include "WindowFixture.h"

namespace {

// Read when the application object is made, before any test runs.
const bool kScaled = [] {
    qputenv("QT_SCALE_FACTOR", "1.5");
    return true;
}();

class WindowScaleTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(kScaled);
    }
    void SavePlacement(int width, int height, int left, int top)
    {
        const QString file = path(QStringLiteral("LUMARO.INI"));
        WriteProfileString(file, "WINDOW", "WIDTH", QString::number(width));
        WriteProfileString(file, "WINDOW", "HEIGHT", QString::number(height));
        WriteProfileString(file, "WINDOW", "LEFT", QString::number(left));
        WriteProfileString(file, "WINDOW", "TOP", QString::number(top));
    }
    void ExpectOnScreen(const char* what)
    {
        SCOPED_TRACE(what);
        QApplication::processEvents();
        const QRect screen = m_window->screen()->availableGeometry();
        EXPECT_EQ(screen.size(), QSize(1280, 720));
        EXPECT_TRUE(screen.contains(m_window->frameGeometry()))
            << m_window->frameGeometry().x() << "," << m_window->frameGeometry().y() << " "
            << m_window->frameGeometry().width() << "x" << m_window->frameGeometry().height();
        EXPECT_LE(m_window->minimumHeight(), screen.height());
        auto* status = find<QWidget>("StatusLabel");
        EXPECT_TRUE(status->isVisible());
        const QRect statusOnScreen(status->mapToGlobal(QPoint(0, 0)), status->size());
        EXPECT_TRUE(screen.contains(statusOnScreen));
        // The status line is not squeezed.
        EXPECT_GE(status->height(), status->sizeHint().height());
    }
    QScrollArea* Panels() { return find<QScrollArea>("MainPanelScroll"); }
};

TEST_F(WindowScaleTest, TheWindowFitsTheScreenAndThePanelsScroll)
{
    struct Case {
        const char* what;
        int width, height, left, top;  // the saved placement; 0 width: none saved
        bool factory;
        int fontPoints;  // 0: the language's
    };
    const Case cases[] = {
        {"first run (780 high)", 0, 0, 0, 0, false, 0},
        {"saved on a larger screen", 700, 1040, 900, 500, false, 0},
        {"saved beyond the right edge", 520, 700, 1500, 40, false, 0},
        {"factory mode", 0, 0, 0, 0, true, 0},
        {"factory mode with a 14-point font", 0, 0, 0, 0, true, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.width > 0)
            SavePlacement(c.width, c.height, c.left, c.top);
        else
            QFile::remove(path(QStringLiteral("LUMARO.INI")));
        TQORIRMainForm& w = OpenWindow();
        ExpectOnScreen("opened");
        // Pictures drawn from their double-size files, not blown up.
        EXPECT_GE(find<QLabel>("CustomerImage")->pixmap().devicePixelRatio(), 1.5);
        EXPECT_GE(find<QLabel>("CustomerImage")->pixmap().width(), 180);
        const QIcon open = find<QToolButton>("UserOptFMOpenBtn")->icon();
        EXPECT_GE(open.pixmap(QSize(18, 18), 1.5).width(), 27);
        if (c.factory)
            w.EnterFactoryMode();
        if (c.fontPoints > 0) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(c.fontPoints);
            prompts.fonts.push_back(f);
            find<QAction>("MainMenuLangFontMenu")->trigger();
        }
        ExpectOnScreen("after factory mode and font");
        if (c.factory) {
            // The panels are taller than the room left: they scroll, and the
            // control that Tab moves the focus to is scrolled into view.
            QScrollBar* bar = Panels()->verticalScrollBar();
            EXPECT_GT(bar->maximum(), 0);
            bar->setValue(0);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                w.activateWindow();
                return QApplication::activeWindow() == &w;
            }));
            QWidget* open = find<QWidget>("UserOptFMOpenBtn");
            open->setFocus();
            QTest::keyClick(open, Qt::Key_Tab);  // Upgrade and Cancel are off
            QWidget* last = find<QWidget>("UserOptTurnOffBtn");
            ASSERT_EQ(QApplication::focusWidget(), last);
            QApplication::processEvents();
            const QRect inView(last->mapTo(Panels()->viewport(), QPoint(0, 0)), last->size());
            EXPECT_TRUE(Panels()->viewport()->rect().contains(inView));
        }
        CloseWindow();
    }
}

}  // namespace

TEST_F(WindowScaleTest, PicturesComeFromTheirDoubleSizeFilesAbove100Percent)
{
    OpenWindow();  // the form's pictures are loaded with it
    struct Case {
        qreal ratio;
        int pixels;
        const char* source;  // the file drawn at its own size, or none (scaled)
    };
    for (const Case c : {Case{1.0, 120, ":/lumaro/logo.png"}, Case{1.5, 180, nullptr},
                         Case{2.0, 240, ":/lumaro/logo@2x.png"}}) {
        SCOPED_TRACE(c.ratio);
        const QPixmap logo = SharpPicture(QStringLiteral(":/lumaro/logo.png"), QSize(120, 88), c.ratio);
        EXPECT_EQ(logo.width(), c.pixels);
        EXPECT_DOUBLE_EQ(logo.devicePixelRatio(), c.ratio);
        EXPECT_EQ(logo.deviceIndependentSize().toSize(), QSize(120, 88));
        if (c.source) {
            EXPECT_EQ(logo.toImage().convertToFormat(QImage::Format_ARGB32),
                      QImage(QString::fromLatin1(c.source)).convertToFormat(QImage::Format_ARGB32));
        }
    }
}
