// Captions from a form's table: what ApplyCaptions sets on each kind of
// control, and the main window's table against the form it belongs to.
#include <map>

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QXmlStreamReader>

#include "Captions.h"
#include "WindowFixture.h"

namespace {

class CaptionsTest : public WindowFixture {};

TEST_F(CaptionsTest, EachKindOfControlTakesItsCaptionFromTheTableOrItsBuiltInOne)
{
    QWidget form;
    form.setObjectName(QStringLiteral("TestDlg"));
    auto* label = new QLabel(&form);
    label->setObjectName(QStringLiteral("TestLabel"));
    auto* button = new QPushButton(&form);
    button->setObjectName(QStringLiteral("TestBtn"));
    auto* group = new QGroupBox(&form);
    group->setObjectName(QStringLiteral("TestGroup"));
    auto* menu = new QMenu(&form);
    menu->setObjectName(QStringLiteral("TestMenu"));
    auto* action = new QAction(&form);
    action->setObjectName(QStringLiteral("TestItem"));
    const CaptionRow rows[] = {
        {"TestDlg", 1, "Dialog"},       {"TestLabel", 2, "Label", true}, {"TestBtn", 3, "Button"},
        {"TestGroup", 4, "Group"},      {"TestMenu", 5, "Menu"},         {"TestItem", 6, "Item"},
        {"NoSuchControl", 7, "Nothing"},
    };
    const auto captions = [&] {
        return QStringList{form.windowTitle(), label->text(), button->text(), group->title(), menu->title(),
                           action->text()};
    };

    ApplyCaptions(&form, rows, [](int n) { return QStringLiteral("text %1").arg(n); });
    EXPECT_EQ(captions(), (QStringList{"text 1", "  text 2", "text 3", "text 4", "text 5", "text 6"}));

    ApplyCaptions(&form, rows, {});
    EXPECT_EQ(captions(), (QStringList{"Dialog", "  Label", "Button", "Group", "Menu", "Item"}));

    // A text the language lacks is an empty caption, the indent kept.
    ApplyCaptions(&form, rows, [](int) { return QString(); });
    EXPECT_EQ(captions(), (QStringList{"", "  ", "", "", "", ""}));
}

// text and title properties of the widgets and actions of a .ui file.
std::map<QString, QString> DesignCaptions(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::map<QString, QString> out;
    QStringList owners;
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString tag = xml.name().toString();
            if (tag == QLatin1String("widget") || tag == QLatin1String("action"))
                owners << xml.attributes().value(QLatin1String("name")).toString();
            else if (tag == QLatin1String("property"))
                property = xml.attributes().value(QLatin1String("name")).toString();
            else if (tag == QLatin1String("string") && !owners.isEmpty()
                     && (property == QLatin1String("text") || property == QLatin1String("title")))
                out[owners.last()] = xml.readElementText();
        } else if (xml.isEndElement()) {
            const QString tag = xml.name().toString();
            if ((tag == QLatin1String("widget") || tag == QLatin1String("action")) && !owners.isEmpty())
                owners.removeLast();
            else if (tag == QLatin1String("property"))
                property.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

TEST_F(CaptionsTest, MainWindowTableMatchesTheFormAndTheLanguageIsApplied)
{
    const std::map<QString, QString> design =
        DesignCaptions(QStringLiteral(LUMARO_SOURCE_DIR) + QStringLiteral("/ui/main/Mains.ui"));
    auto& w = OpenWindow();
    for (const CaptionRow& row : TQORIRMainForm::Captions()) {
        const QString name = QString::fromLatin1(row.control);
        const QString indent = row.indent ? QStringLiteral("  ") : QString();
        ASSERT_TRUE(design.count(name)) << row.control;
        EXPECT_EQ(design.at(name), indent + QString::fromUtf8(row.builtIn)) << row.control;
        QObject* o = w.findChild<QObject*>(name);
        ASSERT_NE(o, nullptr) << row.control;
        const QString shown = o->property(qobject_cast<QMenu*>(o) ? "title" : "text").toString();
        EXPECT_EQ(shown, indent + MessageText(row.text)) << row.control;
    }
}

}  // namespace
