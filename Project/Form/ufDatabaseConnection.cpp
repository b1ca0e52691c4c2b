/*
 * Asks where the directory is, the local file or a database on a server, and accepts only values
 * that a trial connection has proved to work. The fields start from the current settings. On
 * acceptance the input is checked, the directory is opened and closed again, the settings are
 * saved and, if wished, the password goes to the keyring. The caller gets the proven values in the
 * F fields, not an open connection. A failed check or trial shows its reason in the window and
 * leaves it open.
 */
#include "ufDatabaseConnection.h"

#include "codec/Codec.h"
#include "gui/MessageBox.h"
#include "gui/WaitCursor.h"
#include "secret/Keyring.h"
#include "uDBConnection.h"
#include "uGlobals.h"
#include "udmDB.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString ShowText(const std::string& text) {
    return codec::ToQt(text);
}

} // namespace

TfDatabaseConnection::TfDatabaseConnection(QWidget* parent) : TfSimpleForm(parent) {
    setWindowTitle(QStringLiteral("Подключение к базе данных"));
    auto* layout = new QVBoxLayout(this);
    rbLocal = new QRadioButton(QStringLiteral("Локальный файл"), this);
    auto* lblLocal = new QLabel(QString::fromLocal8Bit(globals::DBPath.c_str()), this);
    lblLocal->setTextFormat(Qt::PlainText);
    lblLocal->setContentsMargins(20, 0, 0, 6);
    rbServer = new QRadioButton(QStringLiteral("Сервер"), this);
    layout->addWidget(rbLocal);
    layout->addWidget(lblLocal);
    layout->addWidget(rbServer);

    auto* form = new QFormLayout();
    form->setContentsMargins(20, 0, 0, 0);
    edHost = new QLineEdit(this);
    edPort = new QLineEdit(this);
    // The validator limits typing to a port number, but an empty field is still possible and is
    // read as 0 on acceptance.
    edPort->setValidator(new QIntValidator(1, 65535, edPort));
    edPort->setPlaceholderText(QStringLiteral("3050"));
    edPath = new QLineEdit(this);
    edPath->setPlaceholderText(QStringLiteral("путь к файлу на сервере или псевдоним"));
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    cbRememberPassword = new QCheckBox(QStringLiteral("Запомнить пароль"), this);
    form->addRow(QStringLiteral("Сервер:"), edHost);
    form->addRow(QStringLiteral("Порт:"), edPort);
    form->addRow(QStringLiteral("База данных:"), edPath);
    form->addRow(QStringLiteral("Пользователь:"), edUser);
    form->addRow(QStringLiteral("Пароль:"), edPassword);
    form->addRow(QString(), cbRememberPassword);
    layout->addLayout(form);

    lblFailure = new QLabel(this);
    lblFailure->setTextFormat(Qt::PlainText);
    lblFailure->setWordWrap(true);
    lblFailure->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblFailure->hide();
    layout->addWidget(lblFailure);

    auto* buttons = new QDialogButtonBox(this);
    btnConnect = buttons->addButton(QStringLiteral("Подключиться"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnConnect->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TfDatabaseConnection::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfDatabaseConnection::reject);
    layout->addWidget(buttons);

    const TDatabaseLocation location = ParseConnectionString(globals::Database);
    (location.IsServer() ? rbServer : rbLocal)->setChecked(true);
    edHost->setText(ShowText(location.Host));
    // Without a port in the settings the field stays empty, so that the placeholder shows instead
    // of a 0.
    if (location.Port > 0) edPort->setText(QString::number(location.Port));
    edPath->setText(ShowText(location.Path));
    edUser->setText(ShowText(ConnectUser(globals::DatabaseUser)));
    // One button's signal is enough: the two radio buttons share a parent and exclude each other,
    // so choosing the local file switches this one off. It is connected after the first choice was
    // set, hence the direct call that follows.
    connect(rbServer, &QRadioButton::toggled, this, &TfDatabaseConnection::UpdateControls);
    UpdateControls();
    resize(460, sizeHint().height());
}

// The server fields are only disabled for the local file. Their text stays and is there again when
// the user switches back.
void TfDatabaseConnection::UpdateControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{edHost, edPort, edPath, edUser, edPassword,
                                                      cbRememberPassword})
        w->setEnabled(rbServer->isChecked());
}

// An empty text hides the label, so that it takes no room in the layout.
void TfDatabaseConnection::ShowFailure(const QString& text) {
    lblFailure->setText(text);
    lblFailure->setVisible(!text.isEmpty());
}

QString TfDatabaseConnection::FailureText() const {
    return lblFailure->text();
}

// Returning without the base accept keeps the window open with the fields as typed. Nothing is
// stored before the trial connection has succeeded.
void TfDatabaseConnection::accept() {
    TDatabaseLocation location;
    std::string user;
    std::string password;
    if (rbServer->isChecked()) {
        location.Host = codec::FromQt(edHost->text().trimmed());
        // An empty port gives 0, which stands for "not given", as when the fields are filled.
        location.Port = edPort->text().toInt();
        location.Path = codec::FromQt(edPath->text().trimmed());
        user = codec::FromQt(edUser->text().trimmed());
        if (location.Host.empty() || location.Path.empty() || user.empty()) {
            ShowFailure(QStringLiteral("Укажите сервер, базу данных на нем и пользователя."));
            return;
        }
        // Not trimmed, unlike the other fields, since spaces may belong to a password.
        password = edPassword->text().toStdString();
    }
    // For the local file the location still has its default values here, because the server fields
    // are not read even if they hold text.
    const std::string database = ConnectionString(location);
    // What the user typed is what he means (the user field starts with Firebird's own setting);
    // an empty password is looked for where a start would look.
    if (location.IsServer() && password.empty()) password = ConnectPassword(database, user);
    // A server gets the role from the settings or, when that is empty, the default one; the local
    // file gets an empty role.
    const std::string role =
        location.IsServer()
            ? (globals::DatabaseRole.empty() ? globals::DefaultDatabaseRole : globals::DatabaseRole)
            : std::string();
    QString error;
    {
        const TWaitCursor wait;
        // A connection of its own, so that a failed attempt does not touch the one the database
        // module holds.
        fb::Attachment probe;
        if (!TdmDB::OpenDirectory(probe, database, user, password, role, error)) {
            ShowFailure(error);
            return;
        }
        // The trial has served its purpose, and the connection is closed before the settings
        // change, leaving the caller to open the directory itself.
        probe.Drop();
    }
    // From here on the values are known to work. The password is not put among the settings; it
    // goes only to the keyring, if wished, and to FPassword.
    globals::Database = database;
    globals::DatabaseUser = location.IsServer() ? user : std::string();
    globals::DatabaseRole = role;
    // A failed write does not stop the connection: the values hold for this run, and the user is
    // told that they must be entered again at the next start.
    if (!globals::SaveConnectionSettings(globals::IniPath))
        msg::Error(this, QStringLiteral("Не удалось записать настройки подключения в файл\r\n") +
                             QString::fromLocal8Bit(globals::IniPath.c_str()) +
                             QStringLiteral("\r\nПри следующем запуске их придется ввести снова."));
    // The password stored may be one that ConnectPassword found rather than one typed. A keyring
    // that refuses it costs only the remembering, so the dialog still goes on to accept.
    if (location.IsServer() && cbRememberPassword->isChecked()) {
        std::string reason;
        if (!keyring::Store(database, user, password, reason))
            msg::Information(this, QStringLiteral("Пароль не запомнен: служба хранения паролей "
                                                  "рабочего стола недоступна.\r\n") +
                                       QString::fromLocal8Bit(reason.c_str()));
    }
    // Filled before the base accept closes the window, so that they are ready when the caller sees
    // the result.
    FDatabase = database;
    FUser = user;
    FPassword = password;
    FRole = role;
    TfSimpleForm::accept();
}

bool TfDatabaseConnection::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    if (TfSimpleForm::FormKeyDown(key, shift)) return true;
    if (key != Qt::Key_Escape || shift != Qt::NoModifier) return false;
    // Giving up changes no settings, since those are written only in accept.
    reject();
    return true;
}
