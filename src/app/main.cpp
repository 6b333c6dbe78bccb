#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString params = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    out << "actualizador: started headless with parameters \"" << params << "\"\n";
    out << "actualizador: nothing to run yet\n";
    return 0;
}
