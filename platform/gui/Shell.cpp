/*
 * Checks an address's scheme against a short list before the address goes to the hook or the
 * desktop.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace shell {

namespace {
std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void SetOpenHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

bool OpenWebAddress(const QString& address) {
    const QString scheme = address.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    // Without a colon, section returns the whole text, so a bare "http" would pass for a scheme.
    if (!address.contains(QLatin1Char(':')) ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
         scheme != QLatin1String("mailto")))
        return false;
    if (Hook()) {
        Hook()(address);
        return true;
    }
    QDesktopServices::openUrl(QUrl(address));
    return true;
}

} // namespace shell
