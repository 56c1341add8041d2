// Draws the viewer page's small pictures at build time: attachment-type
// icons, the waiting icon, the popup's close cross, the overlay's arrows,
// filter and clear buttons, and the record markers.
//   quillon-zyv-pictures icons <folder> <name>...   one 64 px icon per name
//   quillon-zyv-pictures markers <folder> <name>... "<name>.png" and "<name>-选择.png"
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Derives the hue from the name's hash, so a name gets the same colour on each run and machine.
// Saturation and value are fixed, so colours differ only in hue.
QColor colourOf(const QString &name)
{
    const QByteArray h = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Scales a byte to degrees: 128 gives 180 and 255 gives 358, so the hue stays below 360. The
    // cast to quint8 matters where char is signed, as a byte above 127 would otherwise give a
    // negative hue.
    return QColor::fromHsv(quint8(h[0]) * 360 / 256, 150, 200);
}

// fillPath takes the colour directly and ignores the painter's pen and brush, so the caller's
// settings neither affect it nor change.
void triangle(QPainter &p, QPointF a, QPointF b, QPointF c, const QColor &colour)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, colour);
}

// The overlay's small white pictures on its dark panels; null for other names.
QImage controlPicture(const QString &name)
{
    const auto canvas = [](int w, int h) {
        QImage img(w, h, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it must be cleared before anything is drawn.
        img.fill(Qt::transparent);
        return img;
    };
    const QColor white(255, 255, 255);
    QImage img;
    if (name == QLatin1String("branch-closed") || name == QLatin1String("branch-open")) {
        img = canvas(16, 16);
        // Local to its branch, so painting has ended before img is returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // A closed branch points right, an open one down.
        if (name.endsWith(QLatin1String("closed")))
            triangle(p, {5, 3}, {12, 8}, {5, 13}, white);
        else
            triangle(p, {3, 5}, {13, 5}, {8, 12}, white);
    } else if (name == QLatin1String("collapse") || name == QLatin1String("expand")) {
        // A chevron: collapse points left, expand right.
        img = canvas(24, 24);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The two chevrons mirror each other about x = 12: 15 becomes 9 and 8 becomes 16.
        if (name == QLatin1String("collapse"))
            p.drawPolyline(QPolygonF({{15, 5}, {8, 12}, {15, 19}}));
        else
            p.drawPolyline(QPolygonF({{9, 5}, {16, 12}, {9, 19}}));
    } else if (name == QLatin1String("filter-widget_24x24")) {
        // A funnel.
        img = canvas(24, 24);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath funnel;
        funnel.moveTo(3, 4);
        funnel.lineTo(21, 4);
        funnel.lineTo(14, 12);
        funnel.lineTo(14, 20);
        funnel.lineTo(10, 18);
        funnel.lineTo(10, 12);
        funnel.closeSubpath();
        p.fillPath(funnel, white);
    } else if (name == QLatin1String("clear")) {
        // A grey disc with a white cross.
        img = canvas(16, 16);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // No pen for the disc, so it gets no outline; the cross sets its own pen afterwards.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 170, 170));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(white, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    }
    return img;
}

// Tries the overlay's pictures first, then the fixed names below. Any other name is taken as an
// attachment type and gets the page picture, so an unknown name is not an error.
QImage icon(const QString &name)
{
    const QImage control = controlPicture(name);
    if (!control.isNull())
        return control;

    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("wait")) {
        p.setPen(QPen(QColor(220, 220, 220), 5, Qt::SolidLine, Qt::RoundCap));
        // Angles are in sixteenths of a degree: the arc starts at the top and runs 270 degrees
        // counter-clockwise, leaving the upper right quarter open.
        p.drawArc(QRectF(12, 12, 40, 40), 90 * 16, 270 * 16);
        return img;
    }
    if (name == QLatin1String("warning_16x16")) {
        // This picture is 16 px wide, so it has its own image and painter instead of the 64 px
        // canvas.
        QImage small(16, 16, QImage::Format_ARGB32);
        small.fill(Qt::transparent);
        QPainter q(&small);
        q.setRenderHint(QPainter::Antialiasing);
        triangle(q, {8, 1}, {15, 15}, {1, 15}, QColor(245, 166, 35));
        q.fillRect(QRectF(7, 5, 2, 6), Qt::white);
        q.fillRect(QRectF(7, 12, 2, 2), Qt::white);
        return small;
    }
    if (name == QLatin1String("Window")) {
        // A window frame with its title bar.
        p.setPen(QPen(QColor(30, 145, 255), 4));
        p.drawRoundedRect(QRectF(8, 12, 48, 40), 4, 4);
        // The title bar fills the upper 10 of the frame's 40 px.
        p.fillRect(QRectF(8, 12, 48, 10), QColor(30, 145, 255));
        return img;
    }
    if (name == QLatin1String("Close")) {
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(14, 14, 50, 50);
        p.drawLine(50, 14, 14, 50);
        return img;
    }
    // A page with a folded corner in the type's colour, its name below.
    QPainterPath page;
    // The outline cuts the upper right corner from (42, 4) to (54, 16); the fold is drawn inside
    // that slanted edge.
    page.moveTo(12, 4);
    page.lineTo(42, 4);
    page.lineTo(54, 16);
    page.lineTo(54, 60);
    page.lineTo(12, 60);
    page.closeSubpath();
    p.fillPath(page, colourOf(name));
    p.fillRect(QRectF(42, 4, 12, 12), Qt::transparent);
    QPainterPath fold;
    fold.moveTo(42, 4);
    fold.lineTo(54, 16);
    fold.lineTo(42, 16);
    fold.closeSubpath();
    // 140 means 40 percent brighter, which sets the fold off from the page in the same hue.
    p.fillPath(fold, colourOf(name).lighter(140));
    QFont f;
    // Names over 4 characters get the smaller font, and at most 6 characters are drawn: "picture"
    // appears as "PICTUR" at 9 px.
    f.setPixelSize(name.size() > 4 ? 9 : 12);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(12, 30, 42, 24), Qt::AlignCenter, name.left(6).toUpper());
    return img;
}

// Drawn at the 32 px the 3D view shows it at, so that it is never scaled there.
QImage marker(const QString &name, bool selected)
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape below uses 64-unit coordinates, halved here: the tip at (32, 63) lands on (16,
    // 31.5), and a pen of 4 draws 2 px wide.
    p.scale(0.5, 0.5);
    // A pin whose tip is the middle of the lower edge.
    QPainterPath pin;
    pin.moveTo(32, 63);
    pin.cubicTo(10, 36, 6, 28, 6, 24);
    // Starts at the left end of the ellipse, (6, 24), where the curve before it stops, and sweeps
    // clockwise over the top to (58, 24), so no joining line appears.
    pin.arcTo(QRectF(6, 2, 52, 44), 180, -180);
    pin.cubicTo(58, 28, 54, 36, 32, 63);
    // Selected markers all share one orange, so their colour no longer tells the names apart.
    p.fillPath(pin, selected ? QColor(255, 170, 0) : colourOf(name));
    p.setPen(QPen(selected ? Qt::white : QColor(30, 30, 30), selected ? 4 : 2));
    p.drawPath(pin);
    p.setBrush(Qt::white);
    // Still uses the pin's pen, so the white disc gets the same outline as the pin.
    p.drawEllipse(QPointF(32, 24), 9, 9);
    return img;
}

} // namespace

// Returns 0 on success, 1 when a picture can't be written and 2 for too few arguments.
int main(int argc, char **argv)
{
    // Must come before QGuiApplication, which picks its platform plugin when constructed.
    // Offscreen lets the tool run on a build machine without a display; the application object is
    // still needed for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Counts the program name, so mode and folder are required but names are not: with none, only
    // the folder is made.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s icons|markers <folder> <name>...\n", argv[0]);
        return 2;
    }
    const QString folder = args.at(2);
    QDir().mkpath(folder);
    for (int i = 3; i < args.size(); ++i) {
        const QString name = args.at(i);
        bool ok = true;
        // Any mode other than "markers" draws icons. The selected marker is attempted only after
        // the plain one has been saved.
        if (args.at(1) == QLatin1String("markers")) {
            ok = marker(name, false).save(folder + "/" + name + ".png")
                 && marker(name, true).save(folder + "/" + name + QStringLiteral("-选择.png"));
        } else {
            ok = icon(name).save(folder + "/" + name + ".png");
        }
        // The first failure ends the run; pictures written before it stay in the folder.
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
