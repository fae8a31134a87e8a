/*
 * Keeps the application's look as one raw string of Qt style sheet rules and returns it as text,
 * with the arrow images it names registered beforehand. Plain type rules such as QWidget or
 * QPushButton give the dark base, and rules with an object name override them wherever they stand,
 * because a name weighs more than a type. Between equal weights position decides: QLineEdit keeps
 * #16213e only because it follows the QWidget rule with #1a1a2e. Likewise a pressed QPushButton
 * under the pointer matches both :hover and :pressed, taking #8b6914 from the later rule and
 * keeping the hover border #c9a84c.
 */
#include "desktop/AppStyleSheet.h"

// Rules select widgets by the object names the main window gives them. Their order matters
// where specificity ties (later wins), so keep it when editing.
static const char kStyleSheet[] = R"QSS(QFrame#updateBar {
    background-color: #2a1e00;
    border-bottom: 1px solid #c9a84c;
}
QLabel#updateBarIcon {
    color: #c9a84c;
    font-size: 14px;
}
QLabel#updateBarLabel {
    color: #e8e0d0;
}
QLabel#updateBarLabel a {
    color: #7fbf7f;
}
QPushButton#updateBarDismiss, QPushButton#noteBarDismiss {
    color: #c9a84c;
    background: transparent;
    border: none;
    padding: 0px;
    font-size: 16px;
    font-weight: bold;
}
QPushButton#updateBarDismiss:hover, QPushButton#noteBarDismiss:hover {
    color: #e8e0d0;
}
QMainWindow, QWidget {
    background-color: #1a1a2e;
    color: #e8e0d0;
}
QMenuBar {
    background-color: #16213e;
    color: #e8e0d0;
    border-bottom: 1px solid #2a2a4a;
}
QMenuBar::item:selected {
    background-color: #8b6914;
}
QMenu {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
}
QMenu::item:selected {
    background-color: #8b6914;
}
QToolBar {
    background-color: #16213e;
    border-bottom: 1px solid #2a2a4a;
    spacing: 6px;
    padding: 2px;
}
QToolBar QLabel {
    color: #c9a84c;
    padding: 0 8px;
}
QLabel#callsignLabel {
    color: #7fbf7f;
    font-weight: bold;
    padding: 0 8px;
}
QStatusBar {
    background-color: #16213e;
    color: #c9a84c;
    border-top: 1px solid #2a2a4a;
}
QStatusBar QLabel {
    color: #c9a84c;
}
QTableView {
    background-color: #1a1a2e;
    alternate-background-color: #16213e;
    color: #e8e0d0;
    gridline-color: #2a2a4a;
    selection-background-color: #8b6914;
    selection-color: #ffffff;
    border: 1px solid #2a2a4a;
}
QHeaderView::section {
    background-color: #16213e;
    color: #c9a84c;
    border: 1px solid #2a2a4a;
    padding: 4px 6px;
    font-weight: bold;
}
QFrame#detailPanel {
    background-color: #16213e;
    border: 1px solid #2a2a4a;
}
QFrame#detailPanel QLabel {
    color: #e8e0d0;
    background: transparent;
}
QFrame#radioReadout {
    background-color: #060c06;
    border: 1px solid #1a3a1a;
    border-radius: 3px;
}
QFrame#radioCtrlDivider {
    color: #1a3a1a;
}
QLabel#radioFreqLabel {
    color: #00ff80;
    background: transparent;
    font-family: 'Courier New', 'Courier', 'DejaVu Sans Mono', monospace;
    font-size: 16pt;
    font-weight: bold;
    letter-spacing: 2px;
}
QLabel#radioModeLabel {
    color: #00cc60;
    background: transparent;
    font-family: 'Courier New', 'Courier', 'DejaVu Sans Mono', monospace;
    font-size: 10pt;
    font-weight: bold;
    letter-spacing: 4px;
}
QLabel#radioCtrlLabel {
    color: #5a8a6a;
    font-size: 8pt;
    background: transparent;
}
QPushButton#radioFilterBtn, QPushButton#radioBkinBtn {
    font-size: 8pt;
    padding: 1px 5px;
    min-width: 30px;
    background-color: #0e1a0e;
    color: #4a7a5a;
    border: 1px solid #1a3a1a;
    border-radius: 2px;
}
QPushButton#radioFilterBtn:checked, QPushButton#radioBkinBtn:checked {
    background-color: #0a2a1a;
    color: #00cc70;
    border-color: #1a6a3a;
}
QPushButton#radioFilterBtn:hover:!checked, QPushButton#radioBkinBtn:hover:!checked {
    background-color: #122212;
    color: #70aa80;
}
QPushButton#radioFilterBtn:disabled, QPushButton#radioBkinBtn:disabled {
    color: #243424;
    border-color: #162016;
}
QPushButton#radioMuteBtn {
    font-size: 8pt;
    padding: 1px 6px;
    background-color: #0e1a0e;
    color: #4a7a5a;
    border: 1px solid #1a3a1a;
    border-radius: 2px;
}
QPushButton#radioMuteBtn:checked {
    background-color: #2a0a0a;
    color: #ff5050;
    border-color: #6a2020;
}
QPushButton#radioMuteBtn:hover:!checked {
    background-color: #122212;
    color: #70aa80;
}
QPushButton#radioMuteBtn:disabled {
    color: #243424;
    border-color: #162016;
}
QSlider#radioSlider::groove:horizontal {
    height: 4px;
    background-color: #0e1a0e;
    border-radius: 2px;
}
QSlider#radioSlider::sub-page:horizontal {
    background-color: #00884a;
    border-radius: 2px;
}
QSlider#radioSlider::handle:horizontal {
    width: 10px;
    height: 10px;
    margin: -3px 0;
    background-color: #00cc60;
    border-radius: 5px;
}
QSlider#radioSlider:disabled::groove:horizontal {
    background-color: #0a100a;
}
QSlider#radioSlider:disabled::handle:horizontal {
    background-color: #1a2a1a;
}
QLabel#radioSliderPct {
    color: #3a6a4a;
    font-size: 8pt;
    background: transparent;
    font-family: 'Courier New', monospace;
}
QPushButton#atuButton {
    font-size: 9pt;
    font-weight: bold;
    padding: 3px 8px;
    background-color: #0e1a12;
    color: #3a7a50;
    border: 1px solid #1a4a28;
    border-radius: 2px;
}
QPushButton#atuButton:hover {
    background-color: #122218;
    color: #50cc70;
    border-color: #2a7a40;
}
QPushButton#atuButton:pressed {
    background-color: #0a2a18;
    color: #00ff80;
}
QPushButton#atuButton:disabled {
    color: #1a2a1e;
    border-color: #121a14;
}
QSpinBox#cwWpmSpin {
    background-color: #0e1a0e;
    color: #4a8a5a;
    border: 1px solid #1a3a1a;
    border-radius: 2px;
    padding: 1px 4px;
    font-size: 8pt;
}
QSpinBox#cwWpmSpin:disabled {
    color: #243424;
    border-color: #162016;
}
QLabel#radioStatusDlg {
    color: #c9a84c;
}
QLabel#radioTestLabel {
    color: #7fbf7f;
}
QLabel#detailCallsign {
    color: #c9a84c;
    font-size: 20pt;
    font-weight: bold;
}
QLabel#detailFrequency {
    color: #c9a84c;
    font-size: 16pt;
    font-weight: bold;
}
QLabel#detailReference {
    color: #e8e0d0;
    font-weight: bold;
}
QPushButton {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
    border-radius: 3px;
    padding: 5px 10px;
}
QPushButton:hover {
    background-color: #2a2a4a;
    border-color: #c9a84c;
}
QPushButton:pressed {
    background-color: #8b6914;
}
QPushButton:disabled {
    color: #555555;
    border-color: #333344;
}
QPushButton#sourceBtn, QPushButton#modeBtn {
    padding: 3px 8px;
    font-weight: bold;
    min-width: 42px;
}
QPushButton#sourceBtn:checked {
    background-color: #1a3a1a;
    color: #7fbf7f;
    border-color: #4a8b4a;
}
QPushButton#sourceBtn:!checked {
    color: #555555;
    border-color: #333344;
}
QPushButton#modeBtn:checked {
    background-color: #1e2a10;
    color: #c9a84c;
    border-color: #8b6914;
}
QPushButton#modeBtn:!checked {
    color: #555555;
    border-color: #333344;
}
QPushButton#bandBtn {
    padding: 2px 4px;
    min-width: 32px;
    font-size: 9pt;
}
QPushButton#bandBtn:checked {
    background-color: #0d1f3a;
    color: #6ab0e0;
    border-color: #2a6a9a;
}
QPushButton#bandBtn:!checked {
    color: #555555;
    border-color: #333344;
}
QPushButton#programsBtn {
    padding: 2px 8px;
    color: #b0a0e0;
    border-color: #5a4a8a;
}
QPushButton#programsBtn:hover {
    background-color: #2a1a4a;
}
QCheckBox#autoAtuCheck {
    color: #c9a84c;
    spacing: 6px;
}
QCheckBox#autoAtuCheck::indicator {
    width: 13px;
    height: 13px;
    border: 1px solid #7a6a3a;
    border-radius: 2px;
    background-color: #0e0e1c;
}
QCheckBox#autoAtuCheck::indicator:checked {
    background-color: #c9a84c;
    border-color: #e0c060;
}
QCheckBox#autoAtuCheck::indicator:checked:hover {
    background-color: #e0b840;
}
QCheckBox#autoAtuCheck::indicator:unchecked:hover {
    border-color: #c9a84c;
}
QCheckBox#autoAtuCheck:disabled {
    color: #3a3328;
}
QCheckBox#autoAtuCheck::indicator:disabled {
    border-color: #2a2418;
    background-color: #0a0a14;
}
QPushButton#tuneButton {
    background-color: #1e5a1e;
    color: #a0ffa0;
    border: 2px solid #50b850;
    font-weight: bold;
    font-size: 11pt;
}
QPushButton#tuneButton:hover {
    background-color: #2a6a2a;
    color: #c8ffc8;
    border-color: #70d070;
}
QPushButton#tuneButton:disabled {
    background-color: #1a3a1a;
    color: #4a8a4a;
    border-color: #2a4a2a;
}
QPushButton#heardButton {
    color: #c9a84c;
    border-color: #8b6914;
}
QPushButton#heardButton:hover {
    background-color: #3a2a00;
}
QPushButton#heardButton:disabled {
    color: #555555;
    border-color: #333344;
}
QPushButton#unheardButton {
    color: #b0acd0;
    border-color: #5a548a;
}
QPushButton#unheardButton:hover {
    background-color: #2a2a3a;
    color: #d0ccf0;
}
QPushButton#unheardButton:disabled {
    color: #555555;
    border-color: #333344;
}
QPushButton#addToLogButton {
    color: #e0c080;
    border-color: #7a6a20;
}
QPushButton#addToLogButton:hover {
    background-color: #2a2000;
    color: #ffe090;
}
QPushButton#addToLogButton:disabled {
    color: #555555;
    border-color: #333344;
}
QLabel#detailMultiop {
    color: #80c0ff;
    font-style: italic;
}
QComboBox {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
    border-radius: 3px;
    padding: 3px 6px;
}
QComboBox::drop-down {
    border-left: 1px solid #2a2a4a;
}
QComboBox::down-arrow {
    image: url(:/arrow-down.png);
    width: 9px;
    height: 5px;
}
QComboBox::down-arrow:disabled {
    image: url(:/arrow-down-disabled.png);
}
QComboBox QAbstractItemView {
    background-color: #16213e;
    color: #e8e0d0;
    selection-background-color: #8b6914;
}
QLineEdit {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
    border-radius: 3px;
    padding: 3px 6px;
}
QLineEdit:focus {
    border-color: #c9a84c;
}
QSplitter::handle {
    background-color: #2a2a4a;
    width: 2px;
}
QScrollBar:vertical {
    background-color: #16213e;
    width: 12px;
}
QScrollBar::handle:vertical {
    background-color: #2a2a4a;
    border-radius: 4px;
    min-height: 20px;
}
QScrollBar::handle:vertical:hover {
    background-color: #c9a84c;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0;
}
QScrollBar:horizontal {
    background-color: #16213e;
    height: 12px;
}
QScrollBar::handle:horizontal {
    background-color: #2a2a4a;
    border-radius: 4px;
    min-width: 20px;
}
QScrollBar::handle:horizontal:hover {
    background-color: #c9a84c;
}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    width: 0;
}
QDialog {
    background-color: #1a1a2e;
    color: #e8e0d0;
}
QLabel {
    color: #e8e0d0;
}
QSpinBox {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
    border-radius: 3px;
    padding: 2px 4px;
}
QDoubleSpinBox {
    background-color: #16213e;
    color: #e8e0d0;
    border: 1px solid #2a2a4a;
    border-radius: 3px;
    padding: 2px 4px;
}
QSpinBox::up-button, QSpinBox::down-button,
QDoubleSpinBox::up-button, QDoubleSpinBox::down-button {
    subcontrol-origin: border;
    width: 16px;
    background-color: #1e2a4e;
    border-left: 1px solid #2a2a4a;
}
QSpinBox::up-button, QDoubleSpinBox::up-button {
    subcontrol-position: top right;
}
QSpinBox::down-button, QDoubleSpinBox::down-button {
    subcontrol-position: bottom right;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover,
QDoubleSpinBox::up-button:hover, QDoubleSpinBox::down-button:hover {
    background-color: #2a2a4a;
}
QSpinBox#cwWpmSpin::up-button, QSpinBox#cwWpmSpin::down-button {
    background-color: #0e1a0e;
    border-left: 1px solid #1a3a1a;
}
QSpinBox#cwWpmSpin::up-button:hover, QSpinBox#cwWpmSpin::down-button:hover {
    background-color: #122212;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow {
    image: url(:/arrow-up.png);
    width: 9px;
    height: 5px;
}
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow {
    image: url(:/arrow-down.png);
    width: 9px;
    height: 5px;
}
QSpinBox::up-arrow:off, QSpinBox::up-arrow:disabled,
QDoubleSpinBox::up-arrow:off, QDoubleSpinBox::up-arrow:disabled {
    image: url(:/arrow-up-disabled.png);
}
QSpinBox::down-arrow:off, QSpinBox::down-arrow:disabled,
QDoubleSpinBox::down-arrow:off, QDoubleSpinBox::down-arrow:disabled {
    image: url(:/arrow-down-disabled.png);
}
QCheckBox::indicator {
    width: 13px;
    height: 13px;
    border: 1px solid #8a8ab0;
    border-radius: 2px;
    background-color: #0e0e1c;
}
QCheckBox::indicator:hover {
    border-color: #c9a84c;
}
QCheckBox::indicator:checked {
    background-color: #c9a84c;
    border-color: #e0c060;
}
QCheckBox::indicator:disabled {
    border-color: #44445a;
    background-color: #14142a;
}
QCheckBox::indicator:checked:disabled {
    background-color: #5a4a20;
    border-color: #6a5a30;
}
QGroupBox {
    border: 1px solid #2a2a4a;
    border-radius: 4px;
    margin-top: 8px;
    padding-top: 8px;
    color: #c9a84c;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    padding: 0 4px;
}
QDialogButtonBox QPushButton {
    min-width: 80px;
}
)QSS";

// Registers the resources first, so by the time a caller can apply the returned sheet, paths in it
// such as :/arrow-down.png can be resolved; without that step in a static build the spin box and
// combo box arrows would have no image to load. The function has to stay at global scope, because
// Q_INIT_RESOURCE declares an external function and does not work inside a namespace. The macro's
// argument is the base name of the resource collection file, so renaming that file means changing
// it here too. The text is built anew on each call.
QString applicationStyleSheet()
{
    // The arrows are images in the library's resources, which a static library must register.
    Q_INIT_RESOURCE(varnel);
    // Latin-1 turns every byte into one character, which is exact here because the sheet is pure
    // ASCII. Keep it so when adding rules: in a source file saved as UTF-8 an accented letter such
    // as é takes two bytes and would arrive as two wrong characters, for example in a font name.
    // No length is passed, so the conversion ends at the literal's closing null. Everything
    // between the raw string's delimiters reaches Qt's parser, so a remark among the rules must
    // use the style sheet's own slash-star form, not a C++ line comment.
    return QString::fromLatin1(kStyleSheet);
}
