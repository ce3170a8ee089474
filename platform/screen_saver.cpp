/*
 * Asks the session bus to keep the screen saver away: the freedesktop ScreenSaver service first
 * and, when that gives no cookie, the GNOME session manager with its idle flag. The service
 * records which endpoint it reached last so UnInhibit goes to that same one, with that service's
 * spelling of the method. TScreenSaverInhibitor::Set drives it and keeps the returned cookie as
 * its on state; turning off takes the cookie out and hands it back.
 */
#include "screen_saver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

constexpr int TimeoutMs = 500; // a hung service never stalls a slideshow for long

// One D-Bus endpoint: the bus name, object path and interface that a call is addressed to.
struct TBusTarget {
    const char* Service;
    const char* Path;
    const char* Interface;
};

constexpr TBusTarget FreedesktopSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver"};
constexpr TBusTarget GnomeSession{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                  "org.gnome.SessionManager"};
constexpr uint32_t GnomeInhibitIdle = 8;

class TSessionInhibit : public TInhibitService {
public:
    // Returns nothing when there is no session bus. The GNOME call takes two more arguments, a
    // zero and the idle flag, in the order shown.
    std::optional<uint32_t> Inhibit(const QString& reason) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return std::nullopt;
        if (std::optional<uint32_t> cookie =
                call(bus, FreedesktopSaver, "Inhibit", {QStringLiteral("glimmet"), reason})) {
            FTarget = &FreedesktopSaver;
            return cookie;
        }
        // Set before the call is known to work; when it fails, Set stores no cookie, so UnInhibit
        // is not reached through the inhibitor.
        FTarget = &GnomeSession;
        return call(bus, GnomeSession, "Inhibit",
                    {QStringLiteral("glimmet"), 0u, reason, GnomeInhibitIdle});
    }
    void UnInhibit(uint32_t cookie) override {
        if (!FTarget) return;
        const char* method = FTarget == &FreedesktopSaver ? "UnInhibit" : "Uninhibit";
        call(QDBusConnection::sessionBus(), *FTarget, method, {cookie});
    }

private:
    // Builds a fresh interface each time; an endpoint that is not there, a call error or a reply
    // that is not a uint32 all give nothing.
    static std::optional<uint32_t> call(QDBusConnection bus, const TBusTarget& target,
                                        const char* method, const QVariantList& arguments) {
        QDBusInterface service(target.Service, target.Path, target.Interface, bus);
        if (!service.isValid()) return std::nullopt;
        service.setTimeout(TimeoutMs);
        const QDBusReply<uint32_t> reply =
            service.callWithArgumentList(QDBus::Block, method, arguments);
        if (!reply.isValid()) return std::nullopt;
        return reply.value();
    }

    const TBusTarget* FTarget = nullptr;
};

} // namespace

std::unique_ptr<TInhibitService> SessionInhibitService() {
    return std::make_unique<TSessionInhibit>();
}

// Nothing happens when the state already matches or there is no service. A refused Inhibit leaves
// no cookie, so Active stays false and the next Set(true) asks again. Turning off reaches the
// exchange only while a cookie is held, and clears it before the release call.
void TScreenSaverInhibitor::Set(bool on) {
    if (on == Active() || !FService) return;
    if (on)
        FCookie = FService->Inhibit(QStringLiteral("Showing pictures"));
    else
        FService->UnInhibit(*std::exchange(FCookie, std::nullopt));
}
