/*
 * Drives one radio through hamlib: opens it from a RigConfig, sends the operator's commands and
 * polls frequency and mode. connectRig closes any earlier rig, fills in the port settings, opens
 * the rig and then announces connection, capabilities and state; closeOut undoes this for
 * disconnecting, reconnecting, destruction and a lost radio. Commands test isOperable before they
 * touch the rig handle. setMute and setVolume share a saved level and a flag that says a volume of
 * 0 is standing in for mute.
 */
#include "radio/HamlibController.h"

#include "radio/HamlibSetup.h"

#include <QMetaObject>

#include <hamlib/rig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kPortTimeoutMs = 2000;
constexpr int kMaxPollFailures = 4;   // the next failure disconnects
constexpr double kSsbUsbFromKhz = 10000.0;
constexpr int kMinKeySpeedWpm = 5;
constexpr int kMaxKeySpeedWpm = 60;

// hamlib 4.5's rigerror() appends its debug message buffer; rigerror2() is the plain text.
QString hamlibText(int code)
{
    return QString::fromLatin1(rigerror2(code)).trimmed();
}

// Copies at most HAMLIB_FILPATHLEN - 1 bytes and always terminates.
void copyPath(char *dest, const QByteArray &path)
{
    const size_t n = std::min(static_cast<size_t>(path.size()),
                              static_cast<size_t>(HAMLIB_FILPATHLEN - 1));
    std::memcpy(dest, path.constData(), n);
    dest[n] = '\0';
}

// A value other than On or Off becomes RIG_SIGNAL_UNSET, which asks for no particular level on the
// line.
enum serial_control_state_e lineState(int v)
{
    switch (static_cast<LineState>(v)) {
    case LineState::On: return RIG_SIGNAL_ON;
    case LineState::Off: return RIG_SIGNAL_OFF;
    default: return RIG_SIGNAL_UNSET;
    }
}

// Rounds because a float rarely holds a percentage exactly: 29 % sent as 0.29f is slightly below
// 0.29, and truncation would show 28. The result is not clamped here.
int percentOf(float level)
{
    return static_cast<int>(std::lround(100.0 * static_cast<double>(level)));
}

// A level read that succeeded with a number a level can be; anything else counts as failed.
bool readLevel(RIG *rig, setting_t level, value_t *v)
{
    return rig_get_level(rig, RIG_VFO_CURR, level, v) == RIG_OK && std::isfinite(v->f);
}

} // namespace

// The types are registered by name so that queued connections can carry them between threads.
HamlibController::HamlibController(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<RigConfig>("RigConfig");
    qRegisterMetaType<RadioCaps>("RadioCaps");
    qRegisterMetaType<RadioState>("RadioState");
    setUpHamlib();
}

HamlibController::~HamlibController()
{
    closeOut();
}

// Reads the atomic flag alone, so asking from another thread touches neither the rig pointer nor
// hamlib.
bool HamlibController::isConnected() const
{
    return connected.load();
}

bool HamlibController::isOperable() const
{
    return rig != nullptr && connected.load();
}

// Harmless to call twice: the handle is released only while set. It is nulled before the signals
// go out, so a directly connected slot already finds the radio inoperable.
void HamlibController::closeOut()
{
    if (rig) {
        rig_close(rig);
        rig_cleanup(rig);
        rig = nullptr;
    }
    // The exchange makes the signals fire only on a real change from connected to disconnected;
    // clean-up after a connection that never came up stays silent.
    if (connected.exchange(false)) {
        emit connectionChanged(false);
        emit capabilitiesChanged(RadioCaps());
    }
}

// Any earlier radio is dropped first, so a failed attempt leaves none connected. On failure the
// reason is emitted as an error and the handle is released.
bool HamlibController::connectRig(const RigConfig &cfg)
{
    closeOut();

    rig = rig_init(static_cast<rig_model_t>(cfg.rigModel));
    if (!rig) {
        emit error(QStringLiteral("Failed to initialise rig model %1").arg(cfg.rigModel));
        return false;
    }

    const QByteArray path = cfg.port.toLocal8Bit();
    // The port settings have to be in the rig's state before rig_open, which uses them to open the
    // device.
    hamlib_port_t &port = rig->state.rigport;
    copyPath(port.pathname, path);
    port.timeout = kPortTimeoutMs;
    port.parm.serial.rate = cfg.baudRate;
    port.parm.serial.data_bits = cfg.dataBits;
    port.parm.serial.stop_bits = cfg.stopBits;
    switch (static_cast<SerialParity>(cfg.parity)) {
    case SerialParity::Odd: port.parm.serial.parity = RIG_PARITY_ODD; break;
    case SerialParity::Even: port.parm.serial.parity = RIG_PARITY_EVEN; break;
    default: port.parm.serial.parity = RIG_PARITY_NONE; break;
    }
    switch (static_cast<SerialHandshake>(cfg.handshake)) {
    case SerialHandshake::XonXoff: port.parm.serial.handshake = RIG_HANDSHAKE_XONXOFF; break;
    case SerialHandshake::Hardware: port.parm.serial.handshake = RIG_HANDSHAKE_HARDWARE; break;
    default: port.parm.serial.handshake = RIG_HANDSHAKE_NONE; break;
    }
    port.parm.serial.dtr_state = lineState(cfg.dtrState);
    port.parm.serial.rts_state = lineState(cfg.rtsState);

    // Kept because setPtt needs it later to recognise VOX.
    pttType = cfg.pttType;
    hamlib_port_t &ptt = rig->state.pttport;
    switch (static_cast<PttType>(cfg.pttType)) {
    case PttType::Cat:
        ptt.type.ptt = RIG_PTT_RIG;
        break;
    case PttType::Dtr:
        // Keying by a control line uses the same serial device as CAT, so the path is copied to
        // the PTT port too.
        ptt.type.ptt = RIG_PTT_SERIAL_DTR;
        copyPath(ptt.pathname, path);
        break;
    case PttType::Rts:
        ptt.type.ptt = RIG_PTT_SERIAL_RTS;
        copyPath(ptt.pathname, path);
        break;
    default:
        ptt.type.ptt = RIG_PTT_NONE;
        break;
    }

    const int rc = rig_open(rig);
    // A rig that did not open needs only rig_cleanup; rig_close belongs to an opened one.
    if (rc != RIG_OK) {
        emit error(QStringLiteral("Failed to open rig: %1").arg(hamlibText(rc)));
        rig_cleanup(rig);
        rig = nullptr;
        return false;
    }

    // hamlib 4.5 answers reads from its cache, with success, even after the radio has gone;
    // polls must really ask the radio or a dead one is never noticed.
    rig_set_cache_timeout_ms(rig, HAMLIB_CACHE_ALL, 0);

    // Counters from the previous radio must not carry over: old failures would shorten this one's
    // allowance, and a held mute would stop setMute from saving its volume.
    pollErrorCount = 0;
    muteFallbackHeld = false;
    // Set before the signals, so that slots called directly can already send commands.
    connected.exchange(true);
    emit connectionChanged(true);
    emit capabilitiesChanged(probeCapabilities());
    emit radioStateRead(readRadioState());
    return true;
}

void HamlibController::disconnectRig()
{
    closeOut();
}

// Gives kHz, with 0.0 meaning not connected, a failed read or a non-finite answer.
double HamlibController::getFrequency()
{
    if (!isOperable())
        return 0.0;
    freq_t hz = 0;
    if (rig_get_freq(rig, RIG_VFO_CURR, &hz) != RIG_OK || !std::isfinite(hz))
        return 0.0;
    return hz / 1000.0;
}

// An empty string means the mode could not be read; "?" means the radio answered with a mode
// outside this table.
QString HamlibController::getMode()
{
    if (!isOperable())
        return QString();
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    if (rig_get_mode(rig, RIG_VFO_CURR, &mode, &width) != RIG_OK)
        return QString();
    switch (mode) {
    case RIG_MODE_AM: return QStringLiteral("AM");
    case RIG_MODE_CW: return QStringLiteral("CW");
    case RIG_MODE_USB: return QStringLiteral("USB");
    case RIG_MODE_LSB: return QStringLiteral("LSB");
    case RIG_MODE_RTTY: return QStringLiteral("RTTY");
    case RIG_MODE_FM: return QStringLiteral("FM");
    case RIG_MODE_WFM: return QStringLiteral("WFM");
    case RIG_MODE_CWR: return QStringLiteral("CW-R");
    case RIG_MODE_RTTYR: return QStringLiteral("RTTY-R");
    case RIG_MODE_PKTLSB: return QStringLiteral("PKT-L");
    case RIG_MODE_PKTUSB: return QStringLiteral("PKT-U");
    case RIG_MODE_PKTFM: return QStringLiteral("PKT-F");
    default: return QStringLiteral("?");
    }
}

// The operable test, the refusal of frequencies no radio has, the set and its report; shared
// by setFrequency and tune.
bool HamlibController::sendFrequency(double khz)
{
    if (!isOperable()) {
        emit error(QStringLiteral("Radio not connected"));
        return false;
    }
    // In Hz a tiny kHz value is below 1 and a huge one overflows to infinity.
    const double hz = khz * 1000.0;
    // The range is tested in Hz, as hamlib receives it: 14074 kHz is checked and sent as 14074000.
    // The negated form also refuses a NaN product.
    if (!std::isfinite(khz) || khz <= 0.0 || !(hz >= kMinRadioFrequencyHz && hz <= kMaxRadioFrequencyHz)) {
        emit error(QStringLiteral("Invalid frequency: %1 kHz").arg(khz));
        return false;
    }
    const int rc = rig_set_freq(rig, RIG_VFO_CURR, hz);
    if (rc != RIG_OK) {
        emit error(QStringLiteral("Failed to set frequency: %1").arg(hamlibText(rc)));
        return false;
    }
    emit frequencyChanged(khz);
    return true;
}

bool HamlibController::setFrequency(double khz)
{
    return sendFrequency(khz);
}

// Sets the frequency first and gives up if that fails. Mode names match in any letter case; one
// that is empty or not listed leaves the radio's mode alone.
bool HamlibController::tune(double khz, const QString &mode)
{
    if (!sendFrequency(khz))
        return false;

    const QString m = mode.toUpper();
    // RIG_MODE_NONE stays in place for an unmatched name. Plain SSB picks its sideband by
    // frequency: 7200 kHz gives LSB, 14250 gives USB, and exactly 10000 gives USB.
    rmode_t target = RIG_MODE_NONE;
    if (m == QLatin1String("USB"))
        target = RIG_MODE_USB;
    else if (m == QLatin1String("LSB"))
        target = RIG_MODE_LSB;
    else if (m == QLatin1String("SSB"))
        target = khz < kSsbUsbFromKhz ? RIG_MODE_LSB : RIG_MODE_USB;
    else if (m == QLatin1String("CWR") || m == QLatin1String("CW-R"))
        target = RIG_MODE_CWR;
    else if (m == QLatin1String("NFM") || m == QLatin1String("WFM") || m == QLatin1String("FM"))
        target = RIG_MODE_FM;
    else if (m == QLatin1String("CW"))
        target = RIG_MODE_CW;
    else if (m == QLatin1String("AM"))
        target = RIG_MODE_AM;

    if (target != RIG_MODE_NONE) {
        const int rc = rig_set_mode(rig, RIG_VFO_CURR, target, RIG_PASSBAND_NOCHANGE);
        if (rc != RIG_OK)
            emit error(QStringLiteral("Frequency set, but mode change failed: %1")
                           .arg(hamlibText(rc)));
    }
    // True means the frequency was set; a refused mode is reported only through the error signal.
    return true;
}

// With VOX there is no keying command to send, so the call succeeds at once, before the connection
// is even tested.
bool HamlibController::setPtt(bool transmit)
{
    if (pttType == static_cast<int>(PttType::Vox))
        return true;
    if (!isOperable()) {
        emit error(QStringLiteral("Radio not connected"));
        return false;
    }
    const int rc = rig_set_ptt(rig, RIG_VFO_CURR, transmit ? RIG_PTT_ON : RIG_PTT_OFF);
    if (rc != RIG_OK) {
        emit error(QStringLiteral("PTT %1 failed: %2")
                       .arg(transmit ? QStringLiteral("ON") : QStringLiteral("OFF"),
                            hamlibText(rc)));
        return false;
    }
    return true;
}

void HamlibController::requestPoll()
{
    // At most one poll is in progress or waiting to be cleared; further requests are dropped, not
    // queued.
    if (pollBusy || !isOperable())
        return;
    pollBusy = true;
    pollOnce();
    // A silent radio blocks each read for the port timeout while the poll timer keeps queueing
    // requests; an event posted now lands behind those, and until it runs they are dropped.
    QMetaObject::invokeMethod(this, [this] { pollBusy = false; }, Qt::QueuedConnection);
}

// One read of the frequency decides whether the radio is alive. Callers must have checked
// isOperable, since the handle is used untested.
void HamlibController::pollOnce()
{
    freq_t hz = 0;
    const int rc = rig_get_freq(rig, RIG_VFO_CURR, &hz);
    const double khz = hz / 1000.0;
    // A radio that reports no finite frequency has told nothing usable.
    if (rc == RIG_OK && khz > 0.0 && std::isfinite(khz)) {
        // Only failures in a row count: one good read starts the allowance afresh. A failed mode
        // read does not count and just sends an empty mode.
        pollErrorCount = 0;
        emit pollResult(khz, getMode());
        return;
    }
    // The count is raised before the test, so failures one to four are tolerated and the fifth, 5
    // > 4, disconnects.
    if (++pollErrorCount > kMaxPollFailures) {
        emit error(QStringLiteral(
            "Radio connection lost — auto-disconnecting after repeated errors"));
        closeOut();
    }
}

void HamlibController::setVolume(int pct)
{
    if (!isOperable())
        return;
    value_t v;
    // hamlib takes this level as a fraction from 0 to 1: 40 becomes 0.4, and 150 is clamped to 1.
    v.f = static_cast<float>(std::clamp(pct, 0, 100)) / 100.0f;
    rig_set_level(rig, RIG_VFO_CURR, RIG_LEVEL_AF, v);
    // The operator chose a level: the fallback no longer holds the radio silent.
    muteFallbackHeld = false;
}

void HamlibController::setRfPower(int pct)
{
    if (!isOperable())
        return;
    value_t v;
    v.f = static_cast<float>(std::clamp(pct, 0, 100)) / 100.0f;
    rig_set_level(rig, RIG_VFO_CURR, RIG_LEVEL_RFPOWER, v);
}

// Uses the radio's own mute function if it has one, otherwise turns the volume to 0 and back. In
// the fallback, muting at 40 % saves 40; a second mute saves nothing, and unmuting sends 0.4.
void HamlibController::setMute(bool muted)
{
    if (!isOperable())
        return;
    if (rig_has_set_func(rig, RIG_FUNC_MUTE)) {
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_MUTE, muted ? 1 : 0);
        return;
    }
    if (!rig_has_set_level(rig, RIG_LEVEL_AF))
        return;

    value_t v;
    // If the level cannot be read, the volume saved earlier is kept and the radio is still turned
    // down.
    if (muted) {
        // Reading the level while we hold it at 0 would save 0 and unmuting would stay silent.
        if (!muteFallbackHeld && readLevel(rig, RIG_LEVEL_AF, &v))
            savedVolume = percentOf(v.f);
        v.f = 0.0f;
        rig_set_level(rig, RIG_VFO_CURR, RIG_LEVEL_AF, v);
        muteFallbackHeld = true;
    } else {
        v.f = static_cast<float>(savedVolume) / 100.0f;
        rig_set_level(rig, RIG_VFO_CURR, RIG_LEVEL_AF, v);
        muteFallbackHeld = false;
    }
}

// The width belonging to narrow, normal or wide depends on the mode, so the current mode is read
// first and sent back unchanged with the new passband.
void HamlibController::setFilter(int filter)
{
    if (!isOperable())
        return;
    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    if (rig_get_mode(rig, RIG_VFO_CURR, &mode, &width) != RIG_OK)
        return;
    pbwidth_t passband = 0;
    if (filter == static_cast<int>(FilterWidth::Narrow))
        passband = rig_passband_narrow(rig, mode);
    else if (filter == static_cast<int>(FilterWidth::Wide))
        passband = rig_passband_wide(rig, mode);
    else
        passband = rig_passband_normal(rig, mode);
    // Zero means hamlib knows no such width for this mode; sent on, it would ask for the normal
    // passband instead.
    if (passband == 0)
        return;
    rig_set_mode(rig, RIG_VFO_CURR, mode, passband);
}

// Semi and full break-in are separate hamlib functions, so choosing one also switches the other
// off; any other value switches both off.
void HamlibController::setBreakIn(int mode)
{
    if (!isOperable())
        return;
    if (mode == static_cast<int>(BreakInMode::Semi)) {
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_SBKIN, 1);
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_FBKIN, 0);
    } else if (mode == static_cast<int>(BreakInMode::Full)) {
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_FBKIN, 1);
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_SBKIN, 0);
    } else {
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_SBKIN, 0);
        rig_set_func(rig, RIG_VFO_CURR, RIG_FUNC_FBKIN, 0);
    }
}

void HamlibController::setKeySpeed(int wpm)
{
    if (!isOperable())
        return;
    value_t v;
    // Key speed is an integer level, so it goes in the union's i member, not f. A request for 3
    // becomes 5, and 80 becomes 60.
    v.i = std::clamp(wpm, kMinKeySpeedWpm, kMaxKeySpeedWpm);
    rig_set_level(rig, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, v);
}

// Starts the radio's own tune operation; unlike tune, it sends no frequency or mode.
void HamlibController::startTune()
{
    if (!isOperable())
        return;
    rig_vfo_op(rig, RIG_VFO_CURR, RIG_OP_TUNE);
}

// Asks hamlib what it knows of the model, without reading current settings. With no rig, the
// default RadioCaps comes back.
RadioCaps HamlibController::probeCapabilities()
{
    RadioCaps caps;
    if (!rig)
        return caps;
    caps.canVolume = rig_has_set_level(rig, RIG_LEVEL_AF) != 0;
    caps.canRfPower = rig_has_set_level(rig, RIG_LEVEL_RFPOWER) != 0;
    // Volume control is enough for muting, because setMute can fall back on it.
    caps.canMute = rig_has_set_func(rig, RIG_FUNC_MUTE) != 0 || caps.canVolume;
    // USB serves as the sample mode; a known narrow or wide width there counts as filter support.
    caps.canFilter = rig_passband_narrow(rig, RIG_MODE_USB) != 0
                     || rig_passband_wide(rig, RIG_MODE_USB) != 0;
    caps.canSemiBreakIn = rig_has_set_func(rig, RIG_FUNC_SBKIN) != 0;
    caps.canFullBreakIn = rig_has_set_func(rig, RIG_FUNC_FBKIN) != 0;
    caps.canBreakIn = caps.canSemiBreakIn || caps.canFullBreakIn;
    caps.canKeySpeed = rig_has_set_level(rig, RIG_LEVEL_KEYSPD) != 0;
    caps.canTune = rig_has_vfo_op(rig, RIG_OP_TUNE) != 0;
    return caps;
}

// Each setting is read on its own, so one that is unsupported or fails keeps its RadioState
// default and the rest are still filled in.
RadioState HamlibController::readRadioState()
{
    RadioState state;
    if (!rig)
        return state;

    value_t v;
    if (rig_has_get_level(rig, RIG_LEVEL_AF) && readLevel(rig, RIG_LEVEL_AF, &v))
        state.volume = std::clamp(percentOf(v.f), 0, 100);
    if (rig_has_get_level(rig, RIG_LEVEL_RFPOWER) && readLevel(rig, RIG_LEVEL_RFPOWER, &v))
        state.rfPower = std::clamp(percentOf(v.f), 0, 100);
    // Read directly, not through readLevel, whose finiteness test looks at the float member while
    // this level is an integer.
    if (rig_has_get_level(rig, RIG_LEVEL_KEYSPD)
        && rig_get_level(rig, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, &v) == RIG_OK)
        state.keySpeed = std::clamp(v.i, kMinKeySpeedWpm, kMaxKeySpeedWpm);

    int status = 0;
    if (rig_has_get_func(rig, RIG_FUNC_MUTE)
        && rig_get_func(rig, RIG_VFO_CURR, RIG_FUNC_MUTE, &status) == RIG_OK)
        state.muted = status != 0;

    status = 0;
    // Full break-in is asked first and wins if the radio reports both; semi is queried only when
    // full is off or unreadable.
    if (rig_has_get_func(rig, RIG_FUNC_FBKIN)
        && rig_get_func(rig, RIG_VFO_CURR, RIG_FUNC_FBKIN, &status) == RIG_OK && status != 0) {
        state.breakIn = static_cast<int>(BreakInMode::Full);
    } else {
        status = 0;
        if (rig_has_get_func(rig, RIG_FUNC_SBKIN)
            && rig_get_func(rig, RIG_VFO_CURR, RIG_FUNC_SBKIN, &status) == RIG_OK
            && status != 0)
            state.breakIn = static_cast<int>(BreakInMode::Semi);
    }

    rmode_t mode = RIG_MODE_NONE;
    pbwidth_t width = 0;
    if (rig_get_mode(rig, RIG_VFO_CURR, &mode, &width) == RIG_OK && width > 0) {
        const pbwidth_t narrow = rig_passband_narrow(rig, mode);
        const pbwidth_t wide = rig_passband_wide(rig, mode);
        // Widths between the two limits keep the default filter. With narrow 500 and wide 2400, a
        // width of 400 is narrow, 3000 is wide and 1000 changes nothing.
        if (narrow > 0 && width <= narrow)
            state.filter = static_cast<int>(FilterWidth::Narrow);
        else if (wide > 0 && width >= wide)
            state.filter = static_cast<int>(FilterWidth::Wide);
    }
    return state;
}

// Callback for rig_list_foreach; data must point to the QStringList being filled. Both names go
// into one arg call, so a percent sign in the first cannot be taken for a placeholder.
int HamlibController::addRigToList(const rig_caps *caps, void *data)
{
    auto *list = static_cast<QStringList *>(data);
    list->append(QStringLiteral("%1 — %2 %3")
                     .arg(caps->rig_model)
                     .arg(QString::fromLatin1(caps->mfg_name),
                          QString::fromLatin1(caps->model_name)));
    return 1;   // go on with the next model
}

// Lists the known models sorted by maker and model name, ignoring case, with the model number
// still leading each entry.
QStringList HamlibController::availableRigs()
{
    setUpHamlib();
    QStringList list;
    rig_list_foreach(&HamlibController::addRigToList, &list);

    static const QString separator = QStringLiteral(" — ");
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(list.size()));
    for (const QString &entry : std::as_const(list)) {
        // The sort key is the text after the first separator: in "12 — Beta X" it is found at 2
        // and is 3 long, so the key starts at 5, "Beta X". An entry without a separator is its own
        // key.
        const qsizetype at = entry.indexOf(separator);
        keyed.emplace_back(at < 0 ? entry : entry.mid(at + separator.size()), entry);
    }
    // Entries with equal keys may come out in either order, as std::sort is not stable.
    std::sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });

    QStringList sorted;
    sorted.reserve(list.size());
    for (auto &k : keyed)
        sorted.append(std::move(k.second));
    return sorted;
}
