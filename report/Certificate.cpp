/*
 * Lays out a calibration certificate on one A4 page and returns it as PDF bytes or writes them to
 * a path. CertificatePdf renders into a memory buffer through a QPainter, and DrawCertificate
 * calls the Page methods from header to signature. Page keeps a cursor, m_y, in millimetres from
 * the top of the sheet: the block methods draw at it and move it down, so the order of the calls
 * is the order on the page, while Draw and Rule leave it alone. Wording comes from a lookup by
 * text number.
 */
#include "Certificate.h"

#include <algorithm>

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

#include "FileWriter.h"
#include "GasLog.h"
#include "MessageTable.h"

namespace {

// Texts of the certificate.
constexpr int kTextTitle = 569;
constexpr int kTextNumber = 570;
constexpr int kTextDetector = 571;
constexpr int kTextModel = 572;
constexpr int kTextDateTime = 573;
constexpr int kTextCylinder = 574;
constexpr int kTextConcentration = 575;
constexpr int kTextLot = 576;
constexpr int kTextExpiry = 577;
constexpr int kTextValues = 578;
constexpr int kTextBefore = 579;
constexpr int kTextAfter = 580;
constexpr int kTextZeroReading = 581;
constexpr int kTextSpanReading = 582;
constexpr int kTextResult = 583;
constexpr int kTextPassed = 584;
constexpr int kTextFailed = 585;
constexpr int kTextNextDue = 586;
constexpr int kTextTechnician = 587;
constexpr int kTextSignature = 588;
// The names the settings view gives the same fields and words.
constexpr int kTextDate = 47;
constexpr int kTextZeroCount = 20;
constexpr int kTextSpanCount = 19;
constexpr int kTextMinSpanCount = 235;
constexpr int kTextCalibration = 24;
constexpr int kTextSerialNumber = 204;
constexpr int kTextFirmware = 203;
constexpr int kTextSensorType = 206;
constexpr int kTextUserId = 211;
constexpr int kTextNoInterval = 557;

constexpr int kResolution = 300;  // dots per inch of the page's coordinates
constexpr double kMargin = 20.0;  // mm
const QColor kPassedColour(0x1b, 0x7f, 0x3b);
const QColor kFailedColour(0xc6, 0x28, 0x28);
const QColor kRuleColour(0x80, 0x80, 0x80);
const QColor kLabelColour(0x40, 0x40, 0x40);

const QString kDash = QStringLiteral("\u2013");

QString DateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : kDash; }

// An absent count becomes the dash, while a count of 0 prints as 0, so the two stay distinct.
QString CountText(const std::optional<int>& c) { return c ? QString::number(*c) : kDash; }

// Whitespace alone counts as blank; a string with other content is returned untrimmed.
QString OrDash(const QString& s) { return s.trimmed().isEmpty() ? kDash : s; }

// Draws the page top to bottom in millimetres.
class Page {
public:
    // Both arguments are kept by reference and must outlive the Page. Pass a std::function that
    // already exists: a bare lambda would be converted to a temporary that is gone after the
    // statement.
    Page(QPainter& painter, const std::function<QString(int)>& text) : m_p(painter), m_text(text)
    {
        // A4 is 210 mm wide, so two 20 mm margins leave 170 mm for the content.
        m_width = 210.0 - 2 * kMargin;
        m_y = kMargin;
    }

    // The 20 mm margin becomes 20 * 300 / 25.4, about 236 page units. This holds only while the
    // writer's resolution is kResolution.
    static double Px(double mm) { return mm * kResolution / 25.4; }
    static QRectF Rect(double x, double y, double w, double h) { return QRectF(Px(x), Px(y), Px(w), Px(h)); }

    QFont Font(double points, bool bold = false) const
    {
        // The family is the application's, so a QGuiApplication must exist. Sizes are in points,
        // which the painter's device scales itself.
        QFont f = QGuiApplication::font();
        f.setPointSizeF(points);
        f.setBold(bold);
        // No ligatures: "fi" stays two letters that a reader can search for
        // and copy out of the document.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    // Height in mm of one line of the font on this page.
    double LineHeight(const QFont& f) const
    {
        // The metrics are taken for the painter's device; screen metrics would not convert back to
        // millimetres with kResolution.
        return QFontMetricsF(f, m_p.device()).height() * 25.4 / kResolution;
    }
    // Height in mm that text takes when wrapped to width mm.
    double TextHeight(const QFont& f, double width, const QString& s) const
    {
        const QFontMetricsF fm(f, m_p.device());
        // The height of 1e6 is effectively unlimited, so only the width decides where lines break.
        const QRectF r = fm.boundingRect(QRectF(0, 0, Px(width), 1e6), Qt::TextWordWrap, s);
        // One line is the least that is returned, also for an empty string. The counts table's
        // heading row has an empty label and relies on this to move the cursor.
        return std::max(r.height(), fm.height()) * 25.4 / kResolution;
    }
    // Returns the height used in millimetres and leaves m_y alone, so cells side by side can share
    // one y and the caller decides how far to advance.
    double Draw(double x, double y, double w, const QFont& f, const QString& s, int flags = Qt::AlignLeft,
                const QColor& colour = Qt::black)
    {
        const double h = TextHeight(f, w, s);
        m_p.setFont(f);
        m_p.setPen(colour);
        m_p.drawText(Rect(x, y, w, h), flags | Qt::TextWordWrap, s);
        return h;
    }
    void Rule(double y, double thickness = 0.3)
    {
        m_p.setPen(QPen(kRuleColour, Px(thickness)));
        m_p.drawLine(QPointF(Px(kMargin), Px(y)), QPointF(Px(kMargin + m_width), Px(y)));
    }

    void Header(const CertificateData& d, QStringList* problems)
    {
        const double logoW = 45, logoH = 24;
        // Stays 0 without a readable logo, and the shop text then gets the full 170 mm. With a
        // logo the text starts at 20 + 45 + 5 = 70 mm and has 120 mm.
        double logoUsed = 0;
        if (!d.logoPath.isEmpty()) {
            const QRectF box = Rect(kMargin, m_y, logoW, logoH);
            if (DrawLogo(d.logoPath, box))
                logoUsed = logoH;
            else if (problems)
                *problems << QStringLiteral("%1: the logo could not be read (a PNG or SVG file is needed); the certificate was made without it")
                                 .arg(d.logoPath);
        }
        const double textX = kMargin + (logoUsed > 0 ? logoW + 5 : 0);
        const double textW = m_width - (textX - kMargin);
        double y = m_y;
        if (!d.shop.isEmpty())
            y += Draw(textX, y, textW, Font(15, true), d.shop, Qt::AlignRight);
        for (const QString& line : d.address)
            y += Draw(textX, y, textW, Font(9.5), line, Qt::AlignRight, kLabelColour);
        // The header ends below the taller of logo box and text. With a logo and text ending at 30
        // mm, max(20 + 24, 30) + 4 puts the rule at 48 mm and the title at 56 mm.
        m_y = std::max(m_y + logoUsed, y) + 4;
        Rule(m_y, 0.5);
        m_y += 8;
    }

    bool DrawLogo(const QString& path, const QRectF& box)
    {
        // The suffix alone selects the SVG renderer; other files go to QImageReader, which reads
        // the raster formats Qt has plugins for.
        if (QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) {
            QSvgRenderer svg(path);
            if (!svg.isValid())
                return false;
            QSizeF size = svg.defaultSize();
            // An SVG without a size of its own takes the proportions of the box and fills it.
            if (size.isEmpty())
                size = box.size();
            // Fits the drawing inside the box without distortion: 200 by 100 in a box of 45 by 24
            // mm becomes 45 by 22.5 mm, placed at the top left.
            size.scale(box.size(), Qt::KeepAspectRatio);
            svg.render(&m_p, QRectF(box.topLeft(), size));
            return true;
        }
        QImageReader reader(path);
        const QImage image = reader.read();
        if (image.isNull())
            return false;
        QSizeF size = image.size();
        size.scale(box.size(), Qt::KeepAspectRatio);
        m_p.drawImage(QRectF(box.topLeft(), size), image);
        return true;
    }

    void Title(const CertificateData& d)
    {
        m_y += Draw(kMargin, m_y, m_width, Font(22, true), m_text(kTextTitle), Qt::AlignHCenter);
        m_y += 1.5;
        m_y += Draw(kMargin, m_y, m_width, Font(11), m_text(kTextNumber) + QLatin1Char(' ') + OrDash(d.number),
                    Qt::AlignHCenter, kLabelColour);
        m_y += 7;
    }

    void Section(int title)
    {
        m_y += Draw(kMargin, m_y, m_width, Font(12, true), m_text(title));
        m_y += 0.8;
        Rule(m_y);
        m_y += 2.2;
    }

    // A label and its value; the value column starts at kValueX.
    void Row(const QString& label, const QString& value)
    {
        // The label runs from 22 to 80 mm, which leaves 2 mm before the value at 82 mm. Either
        // side may wrap, so the taller one sets the next row's position.
        const double h1 = Draw(kMargin + 2, m_y, kValueX - 4, Font(10), label.trimmed(), Qt::AlignLeft, kLabelColour);
        const double h2 = Draw(kMargin + kValueX, m_y, m_width - kValueX, Font(10, true), OrDash(value));
        m_y += std::max(h1, h2) + 1.4;
    }
    void Row(int label, const QString& value) { Row(m_text(label), value); }

    // A row of the counts table: label, before, after.
    void CountRow(const QString& label, const QString& before, const QString& after, bool heading = false)
    {
        const QFont f = Font(10, !heading);  // the column heads plain, the counts bold
        const double h = Draw(kMargin + 2, m_y, kValueX - 4, Font(10), label.trimmed(), Qt::AlignLeft, kLabelColour);
        // The two count columns start at 82 and 114 mm from the sheet's left edge, the first in
        // line with the values of the other rows.
        Draw(kMargin + kValueX, m_y, kCountW, f, before, Qt::AlignLeft, heading ? kLabelColour : Qt::black);
        Draw(kMargin + kValueX + kCountW, m_y, kCountW, f, after, Qt::AlignLeft, heading ? kLabelColour : Qt::black);
        m_y += h + 1.4;
    }

    void Gap(double mm) { m_y += mm; }

    void Result(bool passed)
    {
        const QColor colour = passed ? kPassedColour : kFailedColour;
        const QString word = m_text(passed ? kTextPassed : kTextFailed);
        const double h = 14;
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(colour);
        m_p.drawRoundedRect(Rect(kMargin, m_y, m_width, h), Px(2), Px(2));
        // The brush stays set on the painter, so it is cleared to keep later shapes unfilled. The
        // pen needs no reset here because Draw sets its own.
        m_p.setBrush(Qt::NoBrush);
        const QFont label = Font(12);
        const QFont big = Font(18, true);
        const double lh = LineHeight(label), bh = LineHeight(big);
        // Each text is centred in the bar by its own line height: a 6 mm line starts (14 - 6) / 2
        // = 4 mm below the top.
        Draw(kMargin + 5, m_y + (h - lh) / 2, kValueX - 7, label, m_text(kTextResult), Qt::AlignLeft, Qt::white);
        Draw(kMargin + kValueX, m_y + (h - bh) / 2, m_width - kValueX - 5, big, word, Qt::AlignLeft, Qt::white);
        m_y += h + 6;
    }

    // Signature and date lines at the foot of the page.
    void Signature(const QString& technician)
    {
        // The lines sit at 297 - 20 - 22 = 255 mm, however short the content is. Once the cursor
        // is past 241 mm they move down with it and keep 14 mm of room to sign.
        const double y = std::max(m_y + 14, 297.0 - kMargin - 22);
        const double sigW = 95, dateW = 55;
        m_p.setPen(QPen(Qt::black, Px(0.3)));
        m_p.drawLine(QPointF(Px(kMargin), Px(y)), QPointF(Px(kMargin + sigW), Px(y)));
        m_p.drawLine(QPointF(Px(kMargin + m_width - dateW), Px(y)), QPointF(Px(kMargin + m_width), Px(y)));
        QString caption = m_text(kTextSignature);
        if (!technician.trimmed().isEmpty())
            caption += QStringLiteral(" (") + technician.trimmed() + QLatin1Char(')');
        Draw(kMargin, y + 1.5, sigW, Font(9), caption, Qt::AlignLeft, kLabelColour);
        Draw(kMargin + m_width - dateW, y + 1.5, dateW, Font(9), m_text(kTextDate), Qt::AlignLeft, kLabelColour);
    }

    static constexpr double kValueX = 62;  // mm from the left margin
    static constexpr double kCountW = 32;

private:
    QPainter& m_p;
    const std::function<QString(int)>& m_text;
    double m_width;
    double m_y;
};

void DrawCertificate(QPainter& painter, const CertificateData& d, const std::function<QString(int)>& text,
                     QStringList* problems)
{
    Page page(painter, text);
    page.Header(d, problems);
    page.Title(d);

    page.Section(kTextDetector);
    page.Row(kTextSerialNumber, d.serialNumber);
    page.Row(kTextModel, d.model);
    page.Row(kTextFirmware, d.firmware);
    page.Row(kTextSensorType, d.sensorType);
    page.Row(kTextUserId, d.userId.trimmed());
    page.Gap(4);

    page.Section(kTextCalibration);
    // An invalid time goes in as an empty string, which Row prints as the dash. A valid one is
    // shown in the local time zone of the computer.
    page.Row(kTextDateTime,
             d.time.isValid() ? d.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
    page.Row(kTextTechnician, d.technician);
    // Without a due date the row prints the no-interval text instead of the dash.
    page.Row(kTextNextDue, d.nextDue.isValid() ? DateText(d.nextDue) : text(kTextNoInterval));
    page.Gap(4);

    // The space belongs to the unit, so a value without a unit gets no trailing blank.
    const QString unit = d.unit.isEmpty() ? QString() : QLatin1Char(' ') + d.unit;
    page.Section(kTextCylinder);
    page.Row(kTextConcentration, FormatScaled(d.concentration, 1) + unit);
    page.Row(kTextLot, d.lot);
    page.Row(kTextExpiry, d.expiry.isValid() ? DateText(d.expiry) : QString());
    page.Gap(4);

    page.Section(kTextValues);
    page.CountRow(QString(), text(kTextBefore), text(kTextAfter), true);
    page.CountRow(text(kTextZeroCount), CountText(d.zeroCount.before), CountText(d.zeroCount.after));
    page.CountRow(text(kTextSpanCount), CountText(d.spanCount.before), CountText(d.spanCount.after));
    page.CountRow(text(kTextMinSpanCount), CountText(d.minSpanCount.before), CountText(d.minSpanCount.after));
    // An empty reading drops its row, where the fields above would show a dash.
    if (!d.zeroReading.isEmpty())
        page.Row(kTextZeroReading, d.zeroReading + unit);
    if (!d.spanReading.isEmpty())
        page.Row(kTextSpanReading, d.spanReading + unit);
    page.Gap(6);

    page.Result(d.passed);
    page.Signature(d.technician);
}

}  // namespace

// Shop, address and logo path are replaced even by empty settings, but a blank technician keeps
// the name already in data.
void ApplyCertificateSettings(CertificateData& data, const CertificateSettings& settings)
{
    data.shop = settings.shop;
    data.address = settings.address;
    data.logoPath = settings.logoPath;
    if (!settings.technician.trimmed().isEmpty())
        data.technician = settings.technician.trimmed();
}

QByteArray CertificatePdf(const CertificateData& data, const std::function<QString(int)>& text, QStringList* problems)
{
    // Without a lookup from the caller the message table is used. The named local keeps the
    // function alive while Page refers to it.
    const std::function<QString(int)> texts = text ? text : [](int n) { return MessageText(n); };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the buffer it writes to is closed.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        // Zero margins put the painter's origin at the corner of the sheet. Page adds kMargin
        // itself, so margins here would shift the content twice.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setTitle(texts(kTextTitle) + QLatin1Char(' ') + data.number);
        writer.setCreator(QStringLiteral("QOR Lumaro"));
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawCertificate(painter, data, texts, problems);
        // Ending the painter finishes the PDF, which has to happen while the writer still exists.
        painter.end();
    }
    buffer.close();
    return bytes;
}

void WriteCertificatePdf(const CertificateData& data, const QString& path, const std::function<QString(int)>& text,
                         QStringList* problems)
{
    // The PDF is rendered completely in memory before the file writing starts. An unreadable logo
    // is noted in problems and does not stop it.
    WriteFileAtomically(path, CertificatePdf(data, text, problems));
}
