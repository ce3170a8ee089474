#pragma once
// Keeps the screen saver away while a slideshow or full screen runs: the freedesktop screen
// saver service, else the GNOME session manager's idle inhibition; nothing when neither
// answers (no session bus, as in tests, or neither service).

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One way to ask for the inhibition; the desktop's bus unless a test gives its own.
class TInhibitService {
public:
    virtual ~TInhibitService() = default;
    // A cookie to release it with; nothing when refused or not there.
    virtual std::optional<uint32_t> Inhibit(const QString& reason) = 0;
    virtual void UnInhibit(uint32_t cookie) = 0;
};

// The two services of the session bus, asked in that order with a short timeout.
std::unique_ptr<TInhibitService> SessionInhibitService();

class TScreenSaverInhibitor {
public:
    explicit TScreenSaverInhibitor(std::unique_ptr<TInhibitService> service)
        : FService(std::move(service)) {}
    ~TScreenSaverInhibitor() { Set(false); }
    TScreenSaverInhibitor(const TScreenSaverInhibitor&) = delete;
    TScreenSaverInhibitor& operator=(const TScreenSaverInhibitor&) = delete;

    // Asks once when turned on, releases once when turned off.
    void Set(bool on);
    bool Active() const { return FCookie.has_value(); }

private:
    std::unique_ptr<TInhibitService> FService;
    std::optional<uint32_t> FCookie;
};
