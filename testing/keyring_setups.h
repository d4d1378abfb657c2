#pragma once
// The keyring set-ups a desktop may have, as real processes, for tests run
// under scripts/with-keyring (a private session bus with gnome-keyring):
// a locked login keyring and the keyring's own unlock prompt on a display of
// the test's own, a session bus with no Secret Service at all, and one whose
// Secret Service takes the name and never answers.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::testing {

// A session bus of the test's own on which no service can be started (it
// has no service files). Point DBUS_SESSION_BUS_ADDRESS at address() before
// the process first uses the bus.
class BusWithoutServices {
public:
    BusWithoutServices();
    ~BusWithoutServices();
    BusWithoutServices(const BusWithoutServices&) = delete;
    BusWithoutServices& operator=(const BusWithoutServices&) = delete;

    // Empty when the bus did not start.
    const std::string& address() const { return address_; }
    // Starts `program` with `args` on this bus and waits (10 s) for the line
    // "ready" it prints once it owns its name; false when none came. Each
    // service started here is numbered from 0 in the order started.
    bool startService(const std::string& program, const std::vector<std::string>& args = {});
    // What service `which` printed since (testing/silent_secret_service: one
    // "call MEMBER PATH" line for each call it swallowed).
    std::string serviceOutput(std::size_t which = 0) const;
    // Ends the services started here, as a crash does (SIGKILL).
    void killService();

private:
    std::string folder_;
    std::string address_;
    pid_t daemon_ = -1;
    std::vector<pid_t> services_;
};

// A session bus of the test's own on which the only services are
// gnome-keyring's, as a desktop's bus has them: the Secret Service is started
// by the bus when a call names it and nobody owns the name (without a
// password, so its login keyring stays locked until unlocked), and the
// keyring's prompter. The daemons keep their keyrings and sockets in a
// folder of this bus's own. Point DBUS_SESSION_BUS_ADDRESS at address()
// before the process first uses the bus.
class BusStartingKeyring {
public:
    BusStartingKeyring();
    ~BusStartingKeyring();
    BusStartingKeyring(const BusStartingKeyring&) = delete;
    BusStartingKeyring& operator=(const BusStartingKeyring&) = delete;

    // Empty when the bus did not start.
    const std::string& address() const { return address_; }
    // The first daemon, unlocked with `password` as a login does (which
    // makes the login keyring); true once it owns the name and that keyring
    // answers unlocked (30 s at most).
    bool startUnlocked(const std::string& password);

private:
    std::string folder_;
    std::string address_;
    pid_t daemon_ = -1;
    pid_t keyring_ = -1;
};

// gnome-keyring started again by hand on the session bus, without its
// password (the login keyring it finds stays locked); ended with this.
class KeyringStartedAgain {
public:
    KeyringStartedAgain();
    ~KeyringStartedAgain();
    KeyringStartedAgain(const KeyringStartedAgain&) = delete;
    KeyringStartedAgain& operator=(const KeyringStartedAgain&) = delete;
    // Whether it owns the Secret Service's name (waited for, 20 s at most).
    bool started() const { return started_; }

private:
    pid_t keyring_ = -1;
    bool started_ = false;
};

// Ends the process that owns the Secret Service's name now, as a crash does
// (SIGKILL), and waits (10 s) until the bus says it no longer owns it. False
// when nobody owned it or it did not go.
bool killSecretServiceOwner();
// Waits up to `seconds` (of the plain build, scaled) for an owner other than `other` (empty: any) of the
// Secret Service's name; its unique name, or empty when none came.
std::string awaitSecretServiceOwner(const std::string& other, double seconds);

// Connects this process to the session bus DBUS_SESSION_BUS_ADDRESS names
// now and keeps that connection for the process, without the end GLib gives
// a process whose shared connection closes (SIGTERM): a test whose bus goes
// before the process does still reports its result.
void keepSessionBusConnection();

// A throw-away X display on which the session bus starts the services it
// activates from now on: gnome-keyring's unlock prompt appears there.
class PromptDisplay {
public:
    PromptDisplay();
    ~PromptDisplay();
    PromptDisplay(const PromptDisplay&) = delete;
    PromptDisplay& operator=(const PromptDisplay&) = delete;

    // ":N", or empty when Xvfb did not start or the bus refused the display.
    const std::string& display() const { return display_; }
    // Waits up to `seconds` (of the plain build, scaled) for a window named `name`, types `text` into it
    // and then presses `key` ("Escape", "Return"). False when no such
    // window came.
    bool answer(const std::string& name, const std::string& text, const std::string& key, double seconds) const;
    // How many windows named `name` are shown now.
    int windows(const std::string& name) const;

private:
    pid_t server_ = -1;
    std::string display_;
};

// The default collection of the keyring on the session bus.
bool lockDefaultKeyring();
// Unlocked with its password, as a login does: no prompt.
bool unlockDefaultKeyring(const std::string& password);
bool defaultKeyringLocked();
// The bus's unique name of the process that owns the Secret Service now
// (asked of the bus only, which starts nothing); empty when none does. A
// daemon that died and was started again has another one.
std::string secretServiceOwner();

// The password scripts/with-keyring gives the login keyring.
inline constexpr const char* kKeyringPassword = "corvane-test";

// The Secret Service's Unlock calls on the session bus, as a monitor sees
// them from its start.
class UnlockRequests {
public:
    UnlockRequests();
    ~UnlockRequests();
    UnlockRequests(const UnlockRequests&) = delete;
    UnlockRequests& operator=(const UnlockRequests&) = delete;
    int count() const;

private:
    std::string log_;
    pid_t monitor_ = -1;
};

}  // namespace corvane::testing
