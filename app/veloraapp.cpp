#include "app/veloraapp.h"

#include <QApplication>
#include <QMainWindow>
#include <csignal>

int CVeloraApp::Run(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Default"));
    w.show();
    return app.exec();
}
