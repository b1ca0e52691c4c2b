#pragma once
// The connection dialog: the local file or a database on a Firebird server. It tries the
// connection before it keeps anything; once it succeeds, the choice goes into the settings file
// (never the password: that goes to the desktop's keyring, and only when asked).
#include "ufSimpleForm.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfDatabaseConnection : public TfSimpleForm {
    Q_OBJECT
public:
    // The fields show the settings: the connection in use, or the one that failed.
    explicit TfDatabaseConnection(QWidget* parent = nullptr);

    // Why the dialog opened (empty: the user opened it); shown above the buttons.
    void ShowFailure(const QString& text);
    // The text shown after a failed try or given by ShowFailure.
    QString FailureText() const;

    // The connection tried and kept, once the dialog is accepted.
    std::string FDatabase;
    std::string FUser;
    std::string FPassword;
    std::string FRole;

    QRadioButton* rbLocal;
    QRadioButton* rbServer;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edPath;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QCheckBox* cbRememberPassword;
    QPushButton* btnConnect;

public slots:
    // Tries the connection; closes the dialog only when it worked and the choice is kept.
    void accept() override;

protected:
    // Escape cancels, as the dialog's own button does (Ctrl+W too, as in every window).
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift) override;

private:
    void UpdateControls();
    QLabel* lblFailure;
};
