// The least a Qt Widgets program does: one empty window named "probe".
// Started the same way as Taldrin, it tells what Qt costs before any of the
// program's own work.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.resize(341, 432);
    window.show();
    return QApplication::exec();
}
