#pragma once
// The application object: one per process. It owns the single-instance lock and the main
// frame; the connection, the user and the rights live in core::clientContext().
#include <QApplication>
#include <memory>

class QLockFile;
class MainWindow;

class ClientApp : public QApplication {
    Q_OBJECT
public:
    ClientApp(int& argc, char** argv);
    ~ClientApp() override;

    // Reads the command line into the login setup; --help and bad options end the process.
    void parseOptions();
    // Start-up up to the shown main frame; false when the process must end.
    bool InitInstance();
    MainWindow* frame() const { return frame_.get(); }

private:
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<MainWindow> frame_;
};
