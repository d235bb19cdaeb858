#pragma once
// The engine's store: every variable's descriptor and value, dirty flags, the access
// level, the users and the controller link. One store per process, held by
// std::shared_ptr and shared by every page.
//
// Threads: the GUI thread is the thread of the application object (or, without one, the
// thread that created the store). The store may be read and written from any thread (the
// OPC UA worker): one recursive mutex guards values, descriptor lists, dirty
// bytes and the access level. getDescription() hands out a reference that the GUI may
// change in place (limits only); other threads should use getDescriptionCopy().
// Value transforms run in the GUI thread: values from the controller are handed to it
// (queued) and the forwarding of a remote write made in another thread is queued to it.
//
// Writes: the stored value changes at once; a write that leaves the value as it was
// notifies nothing; a real change sets the dirty byte and emits valueChanged(index).
// Every write of a remote variable (changed or not) is forwarded to the controller through
// transformOut, once start() has run and until the link stops; the forward goes out before
// valueChanged, so a write made in reaction to the change reaches the controller last.
// Each forwarded write has a ticket (writeticket.h; a WriteScope around the write keeps it)
// that tells whether the controller took it. While it is pending the store holds the value
// written; one the controller refused for a moment goes again at each pass (for at most
// ModbusConnector::kWriteRetryMs, or the scope's time); one still pending kTakeBackLateMs
// after it was given is logged and told (writeLate); one not taken in the end (refused for
// good, busy until its time ran out, lost with the link) is logged and told
// (writeNotTaken), and the store takes the controller's value of it back.
//
// Unknown names and indices: checkVariable() and getDescription() log
// "ENGINE: unknown variable <name>" (once per name) and throw std::out_of_range; reads
// give 0 / false / "" and writes do nothing, after the same log line.
#include "configerror.h"
#include "modbusconnector.h"
#include "storenotifier.h"
#include "usermanager.h"
#include "variableblock.h"
#include "variabledescr.h"
#include "variablevalue.h"
#include "writescope.h"
#include "writeticket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mivo {

class DisplayUnit;
struct DbConfig;

class DataStore : public std::enable_shared_from_this<DataStore> {
    struct Key {
        explicit Key() = default;
    };

public:
    using AccessLevelCallback = std::function<void(DataStore&, int oldLevel, int newLevel)>;
    using RecipeProgress = std::function<void(const DataStore&, const std::string& name,
                                              const std::string& type, double percent)>;
    using transform_t = VariableDescr::transform_t;

    // ---- loading and ending ----------------------------------------------------------
    // Parses the variable database (see DBCFG.md) and builds a store; throws ConfigError.
    // The link is not started: call start() after the transforms are registered.
    static std::shared_ptr<DataStore> load(const std::string& path);
    // The same from text held in memory (tests, in-memory stores); `fileName` is the name
    // errors report.
    static std::shared_ptr<DataStore> fromText(const std::string& text,
                                               const std::string& fileName = "db.cfg");

    DataStore(Key, DbConfig&& config);
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // Binds the transform names of the database to the registered transforms (an unknown
    // name is logged and leaves the values untransformed), then starts the controller link
    // when there are remote variables. Idempotent; does nothing after shutdown().
    void start();
    bool isStarted() const;
    // Stops the link; idempotent. The store stays readable and writable (local only).
    void shutdown();
    bool isShutDown() const;
    // Both stop the link (idempotent).
    void stopUpdateObserver();
    void stopRemoteUpdate();

    // The database file name this store was loaded from.
    const std::string& sourceFile() const { return m_sourceFile; }

    // ---- notification ----------------------------------------------------------------
    StoreNotifier* notifier() const { return m_notifier; }
    // Emits redisplayAll(): every bound widget shows its value again.
    void redisplayAll();

    // ---- descriptors -----------------------------------------------------------------
    // Throw std::out_of_range (after logging) for a variable the database does not define.
    void checkVariable(int index) const;
    void checkVariable(const std::string& name) const;
    VariableDescr& getDescription(int index);
    VariableDescr& getDescription(const std::string& name);
    const VariableDescr& getDescription(int index) const;
    const VariableDescr& getDescription(const std::string& name) const;
    // A copy made under the store lock (for other threads). Throws like getDescription.
    VariableDescr getDescriptionCopy(int index) const;
    VariableDescr getDescriptionCopy(const std::string& name) const;
    // The store's descriptor, shared; an empty pointer for an unknown variable.
    std::shared_ptr<VariableDescr> getDescriptionPtr(const std::string& name) const;
    std::shared_ptr<VariableDescr> getDescriptionPtr(int index) const;
    // Copies of every descriptor in index order.
    std::vector<VariableDescr> getDescriptions() const;
    unsigned getNVariables() const;
    bool hasVariable(const std::string& name) const;
    // Index of a name, -1 when unknown (no log).
    int indexOf(const std::string& name) const;
    // Blocks in ascending number order; one block by number (empty when undefined).
    std::vector<std::shared_ptr<VariableBlock>> blocks() const;
    std::shared_ptr<VariableBlock> getBlock(int number) const;

    // ---- reads (raw stored values: no decimal scaling, no unit conversion) -------------
    int getValueAsInt(int index) const;
    int getValueAsInt(const std::string& name) const;
    unsigned getValueAsUInt(int index) const;
    unsigned getValueAsUInt(const std::string& name) const;
    bool getValueAsBool(int index) const;
    bool getValueAsBool(const std::string& name) const;
    float getValueAsFloat(int index) const;
    float getValueAsFloat(const std::string& name) const;
    // A string kind or C string: its text (a C string up to the first NUL);
    // otherwise repr() of the raw value.
    std::string getValueAsString(int index) const;
    std::string getValueAsString(const std::string& name) const;
    // A C string: exactly its byte length, NUL-padded. A PLC_STRING: its text.
    // Any other kind: repr().
    std::string getCString(int index) const;
    std::string getCString(const std::string& name) const;
    // Copies owned by the caller.
    VariableValue getValue(int index) const;
    VariableValue getValue(const std::string& name) const;
    // Several values read as one, under the store's lock: of values written as one
    // (setValues) a reader sees all or none.
    std::vector<VariableValue> getValues(const std::vector<int>& indices) const;
    VariableValue getMinValue(int index) const;
    VariableValue getMinValue(const std::string& name) const;
    VariableValue getMaxValue(int index) const;
    VariableValue getMaxValue(const std::string& name) const;
    VariableValue getDefaultValue(int index) const;
    VariableValue getDefaultValue(const std::string& name) const;

    // The value as decimal text in the display unit (an empty unit = the native unit):
    // stored / 10^decimals for integer kinds, printed with `decimals` digits, "." as the
    // decimal point, no unit text.
    std::string getValueDecimalRepr(int index) const;
    std::string getValueDecimalRepr(int index, std::shared_ptr<DisplayUnit> display) const;

    // ---- limits, read as the keypad reads them -----------------------------------------
    // Lower limit: the minimum-reference variable's value when minRef >= 0, else the fixed
    // minimum. Upper limit: the maximum-reference variable's value when maxRef >= 0 and
    // (decimals <= 0 or maxRefName is non-empty), else the fixed maximum.
    // In force: hasMin / hasMax.
    VariableValue lowerLimit(int index) const;
    VariableValue upperLimit(int index) const;
    bool hasLowerLimit(int index) const;
    bool hasUpperLimit(int index) const;
    // The limits as decimal text in the display unit (like getValueDecimalRepr).
    std::string getMinDecimalRepr(int index, std::shared_ptr<DisplayUnit> display = {}) const;
    std::string getMaxDecimalRepr(int index, std::shared_ptr<DisplayUnit> display = {}) const;

    // ---- writes (true when the store accepted the write) -------------------------------
    // Numbers are converted to the variable's kind: a float kind stores float(v), bool
    // v != 0, integer kinds round a float half away from zero and saturate; int32 and
    // uint32 keep their 32 bits (as a register does).
    bool setValue(const std::string& name, int v);
    bool setValue(const std::string& name, unsigned v);
    bool setValue(const std::string& name, bool v);
    bool setValue(const std::string& name, float v);
    bool setValue(const std::string& name, const VariableValue& v);
    bool setValue(const std::string& name, const std::string& text);
    bool setValue(const std::string& name, const char* text);
    bool setValue(int index, int v);
    bool setValue(int index, unsigned v);
    bool setValue(int index, bool v);
    bool setValue(int index, float v);
    bool setValue(int index, const VariableValue& v);
    // PLC_STRING: the text (UTF-8). C string: like setCString. Numeric kinds: the text
    // read as a raw number (C locale); refused when it is not one.
    bool setValue(int index, const std::string& text);
    bool setValue(int index, const char* text);

    // Several numeric variables written as one: stored together under the store's lock (a
    // reader sees all of them or none), and those the controller holds side by side go to it
    // in one request, so that it takes or refuses them together. False, with nothing written,
    // when one of them is unknown or a C string.
    bool setValues(const std::vector<std::pair<int, VariableValue>>& values);

    // C strings: the text is truncated to the byte length minus 1 on a UTF-8 character
    // boundary, then NUL-padded to the byte length. On a PLC_STRING it sets the text.
    bool setCString(int index, const std::string& utf8);
    bool setCString(const std::string& name, const std::string& utf8);

    // Text in the display unit `unit` (empty = native unit) -> native unit and decimals:
    // parsed with the C locale; not a number -> refused and logged; integer kinds are
    // scaled by 10^decimals and rounded half away from zero; a value outside a limit in
    // force is refused and logged; refused when the access level is below the edit level.
    // A string variable takes the text as it is.
    bool setValueFromRepr(int index, const std::string& text, std::shared_ptr<DisplayUnit> unit);
    // The raw value that setValueFromRepr would store for `text` (number, unit and decimals
    // only; neither limits nor levels are checked, nothing is written). A string variable
    // takes the text as it is. False with the reason in `why` when the text is no number of
    // the variable's kind.
    bool valueFromRepr(int index, const std::string& text, std::shared_ptr<DisplayUnit> unit,
                       VariableValue& out, std::string* why = nullptr) const;

    // ---- dirty flags -------------------------------------------------------------------
    // Sets the flag (bad indices are ignored); true emits dirtied(index).
    DataStore& setDirty(int index, bool dirty);
    bool isDirty(int index) const;
    void clearDirty(int index);
    // Returns the flag and clears it.
    bool takeDirty(int index);

    // ---- access level and users --------------------------------------------------------
    int accessLevel() const;
    // Stores the level, writes "ENGINE: setting current access level to <level>\n" to
    // standard error (also when unchanged), calls the callback once when the level changed,
    // and returns the previous level.
    int accessLevel(int level);
    void setAccessLevelCallback(AccessLevelCallback cb);
    UserManager& userManager() { return m_userManager; }
    const UserManager& userManager() const { return m_userManager; }

    // ---- controller link -------------------------------------------------------------
    // Synchronous fresh read of one remote variable (through transformIn); the value is
    // readable right after. A local variable, or a link that is offline: no effect, false.
    bool fetchRemoteVariable(int index);
    // The handle of the link serving the variable (access and the flag are not used).
    // Never null.
    std::shared_ptr<ModbusConnector::Connection> getModbusConnection(int index, unsigned int access,
                                                                     bool flag);
    int modbusErrorCount() const { return m_connector.nErrors.load(); }
    bool isOnline() const
    {
        int a = 0, b = 0;
        return m_connector.getOnlineStatus(a, b);
    }
    bool modbusOnline() const { return isOnline(); }
    ModbusConnector& connector() { return m_connector; }
    bool hasRemoteVariables() const { return !m_points.empty(); }
    // The link's points, one per remote variable, in index order.
    const std::vector<ModbusConnector::Point>& remotePoints() const { return m_points; }
    // The registers the controller holds for the current stored value (after transformOut).
    std::vector<uint16_t> controllerRegisters(int index) const;
    // Entry point of values from the controller (GUI thread): decodes, applies transformIn,
    // stores; a real change sets the dirty byte and emits valueChanged. True when changed.
    bool valueFromController(int index, const std::vector<uint16_t>& regs);
    // True once a value of the controller has reached the variable since the store was
    // loaded (a poll or a fetch; the first report carries it even when it equals the
    // default); always true for a variable the controller does not hold. Pages wait for it
    // before they derive controller set-points from the variable. The first report emits
    // the notifier's controllerValueKnown(index).
    bool hasControllerValue(int index) const;
    bool hasControllerValue(const std::string& name) const;

    // Commands taken back (GUI thread). A command the panel raised (a request, a held
    // movement) ends with `value`: stored as setValue stores it and owed to the controller
    // (ModbusConnector::owe): sent ahead of any other write of its connection, and again at
    // every pass while the controller refuses it (busy, a time-out, a drop: then first when
    // that connection is back; refused for good: after a growing pause) until a read after
    // the controller took it comes back. Nothing else is kept over a drop. A later write of
    // the variable that goes out replaces it. One still owed kTakeBackLateMs later is logged
    // once and told through the notifier's takeBackOwed(index, true), and (index, false)
    // once the controller holds it. A local variable, a C string or a store without a running
    // link: a plain setValue.
    bool takeBack(int index, const VariableValue& value);
    static constexpr int kTakeBackLateMs = 2000;
    // Take-backs the controller has not taken and read back yet.
    int pendingTakeBacks() const;
    // Writes handed to the link whose fate is not known yet (GUI thread): of one variable,
    // or of all.
    bool writePending(int index) const;
    int pendingWrites() const;
    // The controller has taken the variable's latest take-back (or none is owed): a request
    // of the same group may go out.
    bool takeBackTaken(int index) const;

    // Stale values: a variable whose read the controller answers with a Modbus exception
    // (a block it cannot serve), or that the link has not read within its period (a busy
    // controller), keeps the last value it had, which may no longer be the controller's.
    // The link marks it stale until a read succeeds again; each change emits the notifier's
    // staleChanged(index, stale), and a refusal is logged. GUI thread.
    bool isStale(int index) const;
    // Variables stale now.
    int staleCount() const;
    // Entry point of the link (GUI thread).
    void staleFromController(int index, ModbusConnector::Staleness now);

    // Register coding: a 32-bit value in two registers, high word first (a float as its
    // IEEE-754 bits); a 16-bit value (regs=1) in one register; a C string in
    // ceil(len/2) registers, first byte in the high half.
    static std::vector<uint16_t> encodeRegisters(const VariableDescr& d, const VariableValue& v,
                                                 const std::string& cbytes = std::string());
    // Fills `out` (a value of the variable's kind) or `cbytes` (a C string). False when
    // the register count does not fit.
    static bool decodeRegisters(const VariableDescr& d, const std::vector<uint16_t>& regs,
                                VariableValue& out, std::string& cbytes);

    // ---- value transforms --------------------------------------------------------------
    // `first` is applied to every value that comes from the controller, `second` to every
    // value that goes to it. Binds at once to the variables naming the transform.
    // False when the name is empty or either function is missing.
    bool registerSimpleTransformers(const std::string& name, std::function<int(int)> first,
                                    std::function<int(int)> second);
    bool registerTransformers(const std::string& name, transform_t in, transform_t out);
    bool hasTransform(const std::string& name) const;
    // The transform named `name` now computes otherwise (its parameters changed): every
    // variable bound to it takes the controller's last value again, converted anew, as a
    // value from the controller (nothing is sent back). Returns the number of values that
    // changed. GUI thread.
    int reapplyTransform(const std::string& name);

    // ---- recipes (format in DBCFG.md) --------------------------------------------------
    // {"MOULD", "SETUP"}.
    std::set<std::string> recipes() const;
    // What a recipe file holds, read without writing anything.
    struct RecipeContents {
        struct Entry {
            int index = -1;
            VariableValue value; // numeric kinds: the raw stored value
            std::string text;    // string kinds and C strings: the text
        };
        std::vector<Entry> entries;          // the values the file gives, in file order
        int version = 0;                     // 2 the current format, 1 an older one, 0 none
        std::vector<std::string> unknown;    // names the database does not define
        std::vector<std::string> otherType;  // variables of another recipe type
        std::vector<std::string> unreadable; // "line N: ..." of lines skipped in an older file
        std::vector<std::string> missing;    // variables of the type the file does not give
    };
    // Reads a recipe of `type` into `out`. False (with the reason) when the file cannot be
    // read, is of another type, has no type line or, in the current format, is not whole.
    bool readRecipe(const std::string& path, const std::string& type, RecipeContents& out,
                    std::string* why = nullptr) const;
    // Sets the variables of that recipe type from the file (forwarding the remote ones).
    // Calls progress (name, type, percent 0..100) synchronously before returning.
    // A missing or unreadable file, or one of another type: false and nothing changed.
    // Lines naming an unknown variable or one outside the type are skipped.
    bool loadRecipe(const std::string& path, const std::string& type, RecipeProgress progress);
    // Writes the current values of every variable whose recipe types contain `type`;
    // `instead` gives numeric variables (by index) the value the file holds in place of the
    // stored one (a value the caller writes once the file is saved).
    bool saveRecipe(const std::string& path, const std::string& type,
                    const std::map<int, VariableValue>& instead = {});

private:
    int resolveIndex(const std::string& name) const; // logs unknown names, -1
    VariableValue descrValue(int index, VariableValue VariableDescr::*field) const;
    VariableValue descrValue(const std::string& name, VariableValue VariableDescr::*field) const;
    bool validIndex(int index) const;
    void logUnknown(const std::string& what) const;
    bool linkActive() const;
    bool writeValue(int index, const VariableValue& v, bool fromController);
    bool writeCString(int index, const std::string& bytes, bool fromController);
    // A write on its way to the link.
    struct Outgoing {
        int index;
        VariableValue value;
        std::string cbytes;
        WriteTicketPtr ticket;
    };
    void forwardToController(int index, const VariableValue& v, const std::string& cbytes, WriteTicketPtr ticket);
    // Writes made as one go to the link in one call.
    void forwardToController(std::vector<Outgoing> writes);
    void forwardInGuiThread(const std::vector<Outgoing>& writes);
    // The registers a value goes to the controller as (after transformOut).
    std::vector<uint16_t> outgoingRegisters(int index, const VariableValue& v, const std::string& cbytes) const;
    // The link settled a take-back of the variable (GUI thread).
    void takeBackHeld(int index);
    // The link told the fate of a write (GUI thread).
    void writeFate(int index, uint64_t id, WriteTicket::Fate fate, int exception);
    // The controller's last values of the variables, stored again all at once (GUI thread).
    void showControllerValues(const std::vector<int>& indices);
    // A ticket for a write of a remote variable about to be forwarded (any thread); kept in
    // the thread's WriteScope.
    WriteTicketPtr newTicket();
    // A write settled at once is kept in the thread's WriteScope too.
    static void keepTicket(const WriteTicketPtr& ticket);
    // A write no controller holds (a local variable): taken, for the thread's WriteScope.
    static void takenHere();
    // A write of the variable was stored: reports of reads begun before it are dropped.
    void dropEarlierReads(int index);
    // The link stopped: every pending write is lost.
    void dropPendingWrites();
    VariableValue convertToKind(int index, const VariableValue& v) const;
    bool limitsAllow(int index, const VariableValue& raw, std::string& why) const;
    std::string limitDecimalRepr(int index, const VariableValue& v,
                                 std::shared_ptr<DisplayUnit> display) const;
    void bindTransforms(const std::string& onlyName, bool logUnbound);
    bool storeControllerValue(int index, const VariableDescr& d, VariableValue& raw,
                              const std::string& cbytes);
    // A number as the controller sent it, through the variable's transformIn (if any).
    void applyTransformIn(int index, const VariableDescr& d, VariableValue& raw);

    mutable std::recursive_mutex m_mutex;
    std::string m_sourceFile;
    std::vector<std::shared_ptr<VariableDescr>> m_descrs;
    std::unordered_map<std::string, int> m_byName;
    std::vector<VariableValue> m_values;
    std::vector<std::string> m_cbytes;       // C-string bytes per index ("" elsewhere)
    std::vector<uint8_t> m_dirty;
    std::vector<uint8_t> m_fromController;  // 1 once the controller's value arrived
    std::vector<std::vector<uint16_t>> m_controllerRegs; // the controller's last registers
    std::vector<uint8_t> m_stale;           // a ModbusConnector::Staleness
    int m_staleCount = 0;
    std::map<int, std::shared_ptr<VariableBlock>> m_blocks;
    // Write generations per index: bumped after each write is handed to the link, and the
    // value seen when the link began a poll of the point. A controller read whose poll began
    // before a later local write is stale and dropped (the link reports the point again).
    std::unique_ptr<std::atomic<uint32_t>[]> m_writeGen;
    std::unique_ptr<std::atomic<uint32_t>[]> m_genAtPoll;
    std::vector<int> m_blockPos;             // position in its block per index, -1 without
    std::vector<ModbusConnector::Point> m_points;
    // Take-backs told late, and each variable's latest take-back (its late check).
    std::set<int> m_lateTakeBacks;
    std::map<int, unsigned> m_takeBackSerial;
    // Writes handed to the link (GUI thread): the tickets whose fate is not known, each
    // variable's latest one, and the variables told late.
    std::atomic<uint64_t> m_nextTicket{0};
    // Writes made as one (setValues): the controller's values of those not taken are shown
    // again together, once the fate of each is known.
    struct WriteGroup {
        int left = 0;
        std::vector<int> notTaken;
    };
    struct HandedWrite {
        WriteTicketPtr ticket;
        std::vector<uint16_t> regs; // what went to the controller
        std::shared_ptr<WriteGroup> group;
    };
    std::unordered_map<uint64_t, HandedWrite> m_tickets;
    std::map<int, uint64_t> m_latestWrite;
    std::set<int> m_lateWrites;
    std::map<std::string, std::pair<transform_t, transform_t>> m_transforms;
    int m_accessLevel = 0;
    AccessLevelCallback m_accessCallback;
    UserManager m_userManager;
    ModbusConnector m_connector;
    std::shared_ptr<ModbusConnector::Connection> m_noLink;
    StoreNotifier* m_notifier;
    bool m_started = false;
    bool m_shutDown = false;
    bool m_linkStopped = false;
    mutable std::mutex m_logMutex;
    mutable std::set<std::string> m_loggedUnknown;
};

} // namespace Mivo
