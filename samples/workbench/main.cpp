// workbench: a small application that uses the framework the way its users do. A main window
// with a menu bar made of the standard submenus (File, Edit, Help) and a Tools menu, a message
// bar (a blinking "Live" light, the keys, the date and the clock) and a four-page folder:
//   Notes     a form: the notes (several lines) and a button that turns them to upper case, a
//             name, a country (a drop-down list), tags (a list of several selections), a
//             "Subscribed" check box and a priority (Low / Medium / High)
//   Scroll    a scroll bar whose position is shown beside it
//   Picture   a scrollable, zoomable picture
//   Languages a greeting in six scripts (Latin, Cyrillic, Greek, Japanese, Hebrew, Arabic)
// Edit > Copy / Paste move the page's text (or the picture) through the clipboard; File > Save
// layout / Open layout write the window (its menu, brush and font) to a property file and read it
// back; Help > About shows the about box; Tools > Fail runs an action that fails on its first
// run (the error dialog, "Error.log"). Changes to the notes or the value are asked about when the
// window closes (Yes keeps them, No drops them, Cancel keeps the window open); so are changes
// of the form.
//
// Settings (window place and size, selected tab, hidden tabs, zoom, the kept notes and value, the
// form's values in [Form]) live in workbench.ini beside the program; they are written when the
// window closes and read at the next start. A saved layout keeps the form's values as well.
//
// Command line (besides --headless, --snapshot FILE, --replay FILE):
//   --settings FILE   the settings file instead of workbench.ini beside the program
//   --layout FILE     the layout file of Save layout and Open layout, without asking (by
//                     default Save layout writes workbench.kvo beside the settings file, or
//                     the layout opened last, and Open layout asks with the file dialog)
//   --move TOP LEFT WIDTH HEIGHT   places the window at the start, as a user's move would
// At the end it prints one line of what was done, for scripts to check.
// Exit codes: 0 after a normal end, 1 when the user quit from the error dialog (or the display or
// a picture failed), 2 for a bad command line or script.
#include "korvel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using namespace korvel;

namespace {

constexpr int kTabNotes = 1, kTabScroll = 2, kTabPicture = 3, kTabLanguages = 4;
constexpr int kTabs = 4;
constexpr int kZoomMax = 8;
// The answers of the Yes/No/Cancel box.
constexpr int kStyleYesNoCancel = 0x03 | 0x20, kIdYes = 6, kIdNo = 7;
constexpr int kCtrl = 8, kShift = 4;

const Color kColours[] = {NRGB(236, 233, 216), NRGB(200, 220, 255), NRGB(220, 255, 200)};

// The Languages page's lines, one a script; the Hebrew and Arabic ones read right to left.
const char* const kGreetings[] = {
    "Français : café crème, déjà vu", "Русский: Привет, мир", "Ελληνικά: Καλημέρα κόσμε",
    "日本語: こんにちは世界",         "עברית: שלום עולם",     "العربية: مرحبا بالعالم",
};

std::string greetings() {
    std::string text;
    for (const char* line : kGreetings)
        text += std::string(text.empty() ? "" : "\n") + line;
    return text;
}

// ---- what the program holds and did ---------------------------------------------------------

struct Counts {
    int copies = 0, pastes = 0, saved = 0, opened = 0, abouts = 0;
    int fail_calls = 0, fail_done = 0, blinks = 0;
};

struct Workbench {
    std::string cIniFile, cLayoutFile;
    bool lLayoutGiven = false; // --layout: no file dialog
    std::shared_ptr<TIni> oIni;
    std::shared_ptr<TWindow> oWnd;
    std::shared_ptr<TFolderEx> oFolder;
    std::shared_ptr<TMultiGet> oNotes;
    std::shared_ptr<TSay> oValue, oZoom;
    // The rest of the Notes page's form.
    std::shared_ptr<TGet> oName;
    std::shared_ptr<TComboBox> oCountry;
    std::shared_ptr<TListBox> oTags;
    std::shared_ptr<TCheckBox> oSubscribed;
    std::shared_ptr<TRadMenu> oPriority;
    std::shared_ptr<TScrollBar> oBar;
    std::shared_ptr<TMsgBar> oMsgBar;
    std::shared_ptr<TMsgItem> oLight; // the blinking item
    std::shared_ptr<TTimer> oBlink;
    std::shared_ptr<TBitmap> oPicture;
    std::string cNotes = "Nothing pasted yet.";
    std::string cName;
    int nValue = 0;
    int nZoom = 1;
    int nColour = 0;
    bool lChanged = false; // notes, form or value changed since the start
    Counts n;
};
Workbench g;

std::string value_text() {
    return "Value: " + std::to_string(g.nValue);
}
std::string zoom_text() {
    return "Zoom: " + std::to_string(g.nZoom) + "x";
}

void status(const std::string& cText) {
    if (g.oWnd) g.oWnd->SetMsg(cText);
}

void set_notes(const std::string& cText) {
    g.cNotes = cText;
    if (g.oNotes) g.oNotes->Refresh(); // shows the value it reads, not taken as the user's edit
}

void set_value(int nValue) {
    g.nValue = std::clamp(nValue, 0, 100);
    if (g.oBar && g.oBar->GetPos() != g.nValue) g.oBar->SetPos(g.nValue);
    if (g.oValue) g.oValue->SetText(value_text());
}

void set_zoom(int nZoom) {
    g.nZoom = std::clamp(nZoom, 1, kZoomMax);
    if (g.oZoom) g.oZoom->SetText(zoom_text());
    if (g.oPicture) {
        g.oPicture->Zoom(g.nZoom);
        g.oPicture->Refresh();
    }
}

int selected_tab() {
    return g.oFolder ? g.oFolder->nOption : kTabNotes;
}

// ---- settings -------------------------------------------------------------------------------

std::string beside_program(const std::string& cName) {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? cName : (exe.parent_path() / cName).string();
}

// "2,3" -> {2, 3}: the tab numbers in range, anything else left out.
std::vector<int> parse_tabs(const std::string& cList) {
    std::vector<int> tabs;
    std::stringstream in(cList);
    std::string part;
    while (std::getline(in, part, ',')) {
        int n = 0;
        const char* end = part.data() + part.size();
        if (std::from_chars(part.data(), end, n).ptr == end && n >= 1 && n <= kTabs)
            tabs.push_back(n);
    }
    return tabs;
}

// "1,3" -> {1, 3}: the numbers from 1 to nMax, anything else left out.
std::vector<int> parse_numbers(const std::string& cList, int nMax) {
    std::vector<int> numbers;
    std::stringstream in(cList);
    std::string part;
    while (std::getline(in, part, ',')) {
        int n = 0;
        const char* end = part.data() + part.size();
        if (std::from_chars(part.data(), end, n).ptr == end && n >= 1 && n <= nMax)
            numbers.push_back(n);
    }
    return numbers;
}

std::string join_numbers(const std::vector<int>& aNumbers) {
    std::string out;
    for (int n : aNumbers)
        out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// An INI entry holds one line: the notes keep their line breaks as "\n" (and "\" as "\\").
std::string escape_lines(const std::string& cText) {
    std::string out;
    for (char c : cText) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c != '\0')
            out += c;
    }
    return out;
}

std::string unescape_lines(const std::string& cText) {
    std::string out;
    for (std::size_t i = 0; i < cText.size(); ++i) {
        const char next = i + 1 < cText.size() ? cText[i + 1] : '\0';
        if (cText[i] == '\\' && (next == 'n' || next == 'r' || next == '\\')) {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
            ++i;
        } else {
            out += cText[i];
        }
    }
    return out;
}

// The form's values besides the notes, as entries of the [Form] section: the name, the country
// (its place in the list, 0 for none), the tags (their places, comma-separated), subscribed (1
// or 0) and the priority (1 Low, 2 Medium, 3 High).
using FormValues = std::map<std::string, std::string>;

const char* const kCountries[] = {"France", "Germany", "Italy", "Japan", "Spain"};
const char* const kTags[] = {"Work", "Family", "Travel", "Music", "Sport"};

FormValues form_values() {
    FormValues v;
    v["Name"] = g.cName;
    v["Country"] = std::to_string(g.oCountry ? g.oCountry->GetPos() : 0);
    v["Tags"] = g.oTags ? join_numbers(g.oTags->aSelections()) : std::string();
    v["Subscribed"] = g.oSubscribed && g.oSubscribed->GetCheck() ? "1" : "0";
    v["Priority"] = std::to_string(g.oPriority ? g.oPriority->GetOption() : 0);
    return v;
}

int number_in(const FormValues& v, const std::string& cKey, int nMax) {
    const auto it = v.find(cKey);
    if (it == v.end()) return 0;
    int n = 0;
    const char* end = it->second.data() + it->second.size();
    if (std::from_chars(it->second.data(), end, n).ptr != end || n < 0 || n > nMax) return 0;
    return n;
}

// Shows the values given; a value missing or out of range leaves its field empty.
void set_form(const FormValues& v) {
    const auto name = v.find("Name");
    g.cName = name == v.end() ? std::string() : name->second;
    if (g.oName) g.oName->Refresh();
    if (g.oCountry)
        g.oCountry->Select(number_in(v, "Country", static_cast<int>(std::size(kCountries))));
    if (g.oTags) {
        const auto tags = v.find("Tags");
        g.oTags->SetSelections(
            tags == v.end() ? std::vector<int>{}
                            : parse_numbers(tags->second, static_cast<int>(std::size(kTags))));
    }
    if (g.oSubscribed) g.oSubscribed->SetCheck(number_in(v, "Subscribed", 1) == 1);
    if (g.oPriority) g.oPriority->SetOption(number_in(v, "Priority", 3));
}

// The form's values as one text ("Name=...\nCountry=2\n..."), the name's line breaks escaped:
// what a layout file keeps in the window's Cargo.
std::string form_text(const FormValues& v) {
    std::string out;
    for (const auto& [key, value] : v)
        out += key + "=" + escape_lines(value) + "\n";
    return out;
}

FormValues form_from_text(const std::string& cText) {
    FormValues v;
    std::stringstream in(cText);
    std::string line;
    while (std::getline(in, line))
        if (const std::size_t at = line.find('='); at != std::string::npos)
            v[line.substr(0, at)] = unescape_lines(line.substr(at + 1));
    return v;
}

// The field's line breaks ("\r\n") as the notes keep them ("\n").
std::string plain_lines(const std::string& cText) {
    std::string out;
    for (std::size_t i = 0; i < cText.size(); ++i)
        if (cText[i] != '\r' || i + 1 >= cText.size() || cText[i + 1] != '\n') out += cText[i];
    return out;
}

// Places the window, the folder and the document as the settings file says.
void restore_settings() {
    TIni& ini = *g.oIni;
    TWindow& w = *g.oWnd;
    const TRect here = w.GetRect();
    const int nTop = ini.Get("Window", "Top", here.nTop).AsInt();
    const int nLeft = ini.Get("Window", "Left", here.nLeft).AsInt();
    const int nWidth = ini.Get("Window", "Width", w.nWidth()).AsInt();
    const int nHeight = ini.Get("Window", "Height", w.nHeight()).AsInt();
    if (nWidth >= 200 && nHeight >= 150 && nWidth <= 4096 && nHeight <= 4096)
        w.Move(nTop, nLeft, nWidth, nHeight);
    set_zoom(static_cast<int>(ini.Get("Picture", "Zoom", 1).AsInt()));
    set_notes(unescape_lines(ini.Get("Document", "Notes", g.cNotes).AsText()));
    set_value(static_cast<int>(ini.Get("Document", "Value", 0).AsInt()));
    FormValues form;
    for (const auto& [key, value] : form_values())
        form[key] = ini.Get("Form", key, std::string()).AsText();
    form["Name"] = unescape_lines(form["Name"]);
    set_form(form);
    for (int n : parse_tabs(ini.Get("Folder", "Hidden", std::string()).AsText()))
        g.oFolder->HideTab(n); // the folder keeps its last visible tab
    const int nTab = static_cast<int>(ini.Get("Folder", "Tab", kTabNotes).AsInt());
    if (nTab >= 1 && nTab <= kTabs && g.oFolder->aVisible[static_cast<std::size_t>(nTab - 1)])
        g.oFolder->SetOption(nTab);
}

void write_settings(bool lDocument) {
    TIni& ini = *g.oIni;
    TWindow& w = *g.oWnd;
    const TRect r = w.GetRect();
    ini.Set("Window", "Top", r.nTop);
    ini.Set("Window", "Left", r.nLeft);
    ini.Set("Window", "Width", w.nWidth());
    ini.Set("Window", "Height", w.nHeight());
    ini.Set("Folder", "Tab", selected_tab());
    std::string hidden;
    for (int i = 1; i <= kTabs; ++i)
        if (!g.oFolder->aVisible[static_cast<std::size_t>(i - 1)])
            hidden += (hidden.empty() ? "" : ",") + std::to_string(i);
    ini.Set("Folder", "Hidden", hidden);
    ini.Set("Picture", "Zoom", g.nZoom);
    if (lDocument) {
        ini.Set("Document", "Notes", escape_lines(g.cNotes));
        ini.Set("Document", "Value", g.nValue);
        for (const auto& [key, value] : form_values())
            ini.Set("Form", key, key == "Name" ? escape_lines(value) : value);
    }
}

// ---- commands -------------------------------------------------------------------------------

void changed() {
    g.lChanged = true;
}

Value Copy(TWindow&) {
    auto oClip = TClipBoard::New(1, g.oWnd);
    bool lDone = false;
    switch (selected_tab()) {
    case kTabNotes:
        lDone = oClip->SetText(g.cNotes);
        break;
    case kTabScroll:
        lDone = oClip->SetText(value_text());
        break;
    case kTabPicture:
        lDone = g.oPicture && g.oPicture->CopyToClipboard();
        break;
    case kTabLanguages:
        lDone = oClip->SetText(greetings());
        break;
    default:
        break;
    }
    if (lDone) ++g.n.copies;
    status(lDone ? "Copied." : "Nothing to copy.");
    return Value(lDone);
}

Value Paste(TWindow&) {
    auto oClip = TClipBoard::New(1, g.oWnd);
    const std::string cText = oClip->GetText();
    bool lDone = false;
    switch (selected_tab()) {
    case kTabNotes:
        if (!cText.empty()) {
            set_notes(cText);
            lDone = true;
        } else if (const Handle hBmp = TClipBoard::New(2, g.oWnd)->GetBitmap()) {
            // A picture is described by its size.
            set_notes("A picture of " + std::to_string(NBMPWIDTH(hBmp)) + " x " +
                      std::to_string(NBMPHEIGHT(hBmp)) + " pixels.");
            DELETEOBJECT(hBmp);
            lDone = true;
        }
        break;
    case kTabScroll: {
        // A number, or a text ending in one ("Value: 42"); anything else is refused.
        const std::size_t at = cText.find_last_not_of("0123456789");
        const std::string digits = at == std::string::npos ? cText : cText.substr(at + 1);
        int n = 0;
        const char* end = digits.data() + digits.size();
        if (!digits.empty() && digits.size() <= 3 &&
            std::from_chars(digits.data(), end, n).ptr == end && n <= 100) {
            set_value(n);
            lDone = true;
        }
        break;
    }
    case kTabPicture:
        lDone = g.oPicture && g.oPicture->LoadFromClipboard(g.oWnd);
        break;
    default:
        break;
    }
    if (lDone) {
        ++g.n.pastes;
        if (selected_tab() != kTabPicture) changed(); // the picture is not kept
    }
    status(lDone ? "Pasted." : "The clipboard holds nothing this page takes.");
    return Value(lDone);
}

void SaveLayout() {
    g.oWnd->Cargo = Value(form_text(form_values())); // the form's values go with the window
    if (g.oWnd->SaveFile(g.cLayoutFile)) {
        ++g.n.saved;
        status("Layout saved.");
    } else {
        MSGSTOP("Cannot write the layout file " + g.cLayoutFile);
    }
}

// What the items of a menu do, by command id: a record keeps the menu's items and ids, not
// their actions or keys.
struct Behaviour {
    MenuAction bAction;
    Callback<TMenuItem&> bWhen;
};

void collect_behaviour(const TMenu& oMenu, std::map<int, Behaviour>& aOut) {
    for (const auto& item : oMenu.aMenuItems) {
        if (item->bAction.IsMenu())
            collect_behaviour(*item->bAction.AsMenu(), aOut);
        else if (item->bAction.IsCallback())
            aOut[item->nId] = {item->bAction, item->bWhen};
    }
}

void give_behaviour(TMenu& oMenu, const std::map<int, Behaviour>& aBehaviour) {
    for (const auto& item : oMenu.aMenuItems) {
        if (item->bAction.IsMenu()) {
            give_behaviour(*item->bAction.AsMenu(), aBehaviour);
        } else if (auto it = aBehaviour.find(item->nId); it != aBehaviour.end()) {
            item->bAction = it->second.bAction;
            item->bWhen = it->second.bWhen;
        }
    }
}

void OpenLayout() {
    // The menu read from the file does what the menu it replaces did, with the same keys.
    std::map<int, Behaviour> aBehaviour;
    std::vector<AccItem> aKeys;
    if (std::shared_ptr<TMenu> old = g.oWnd->oMenu) {
        collect_behaviour(*old, aBehaviour);
        if (old->oAccTable) aKeys = old->oAccTable->aItems;
    }
    // The file the command line names, else the one the user picks.
    if (!g.lLayoutGiven) {
        const std::filesystem::path dir = std::filesystem::path(g.cLayoutFile).parent_path();
        std::optional<std::string> chosen =
            CGETFILE("Layouts (*.kvo)|*.kvo", "Open layout", g.oWnd->hWnd, dir.string());
        if (!chosen) return;
        g.cLayoutFile = *chosen;
    }
    const std::shared_ptr<TMenu> before = g.oWnd->oMenu;
    std::error_code ec;
    if (!std::filesystem::exists(g.cLayoutFile, ec)) {
        g.oWnd->LoadFile(g.cLayoutFile); // tells "File not found: " and the name
        return;
    }
    if (!g.oWnd->LoadFile(g.cLayoutFile)) {
        // Nothing of it was applied.
        MSGSTOP("This is not a layout file: " + g.cLayoutFile, "Open layout");
        return;
    }
    if (std::shared_ptr<TMenu> menu = g.oWnd->oMenu; menu && menu != before) {
        give_behaviour(*menu, aBehaviour);
        menu->oAccTable = std::make_shared<TAccTable>();
        for (const AccItem& k : aKeys)
            if (menu->GetMenuItem(k.nId)) menu->oAccTable->Add(k.nVirtKey, k.nVKState, k.nId);
        menu->oAccTable->Activate();
    }
    // The form's values the layout kept (a layout without them leaves the form as it is).
    if (g.oWnd->Cargo.IsText()) {
        const FormValues before_form = form_values();
        set_form(form_from_text(g.oWnd->Cargo.AsText()));
        if (form_values() != before_form) changed();
    }
    ++g.n.opened;
    g.oWnd->Refresh();
    status("Layout opened.");
}

void NextColour() {
    g.nColour = (g.nColour + 1) % static_cast<int>(std::size(kColours));
    g.oWnd->SetColor(NRGB(0, 0, 0), kColours[g.nColour]);
    g.oWnd->Refresh();
}

// Fails on its first run: the error dialog's Retry runs it again, and that run goes through.
void Fail() {
    KvScope scope("FAIL");
    ++g.n.fail_calls;
    if (g.n.fail_calls == 1)
        throw std::runtime_error("The workbench failed on purpose (first attempt)");
    ++g.n.fail_done;
    status("The failing command went through on attempt " + std::to_string(g.n.fail_calls) + ".");
}

void About() {
    MSGABOUT("Korvel Workbench#A small application on the Korvel framework",
             "Folder, controls, menus, clipboard, settings and layouts.");
    ++g.n.abouts;
}

// Yes keeps the changes (written with the settings), No drops them, Cancel keeps the window.
bool CloseAsked(TWindow& w) {
    bool lKeep = false;
    if (g.lChanged) {
        const int nAnswer = MESSAGEBOX(w.hWnd, "The form or the value have changed. Keep them?",
                                       "Korvel - Workbench", kStyleYesNoCancel);
        if (nAnswer != kIdYes && nAnswer != kIdNo) return false;
        lKeep = nAnswer == kIdYes;
    }
    write_settings(lKeep);
    return true;
}

// ---- the message bar ---------------------------------------------------------------------

// The message bar: the messages on the left; the blinking "Live" light, the keys, the date and
// the clock on the right.
void BuildMsgBar() {
    g.oMsgBar = std::make_shared<TMsgBar>();
    g.oMsgBar->New(g.oWnd, "Ready.", false, true, true, true);
    g.oWnd->oMsgBar = g.oMsgBar;
    g.oLight = TMsgItem::New(g.oMsgBar, "Live", 36, nullptr, Value(NRGB(0, 100, 0)), std::nullopt,
                             true, {}, "", "", "The workbench is running");
    // Every half second the light goes off or on again.
    g.oBlink = TTimer::New(
        500,
        [] {
            if (!g.oLight) return;
            g.oLight->SetText(g.oLight->cMsg.empty() ? "Live" : "");
            ++g.n.blinks;
        },
        g.oWnd);
    g.oBlink->Activate();
}

// ---- the menu bar ---------------------------------------------------------------------------

MenuAction act(void (*fn)()) {
    return [fn](TMenuItem&) { fn(); };
}

std::shared_ptr<TMenu> BuildMenuBar() {
    std::shared_ptr<TMenu> bar = MENUBEGIN();
    bar->AddFile();
    bar->AddEdit();
    MENUADDITEM("&Tools");
    MENUBEGIN();
    MENUADDITEM("Zoom &in\tCtrl+E", "Shows the picture larger", {}, {},
                act([] { set_zoom(g.nZoom + 1); }), {}, {}, {}, {}, kCtrl, 'E');
    MENUADDITEM("Zoom &out\tCtrl+R", "Shows the picture smaller", {}, {},
                act([] { set_zoom(g.nZoom - 1); }), {}, {}, {}, {}, kCtrl, 'R');
    MENUADDITEM("Next &colour\tCtrl+K", "Gives the window the next background colour", {}, {},
                act(NextColour), {}, {}, {}, {}, kCtrl, 'K');
    MENUADDITEM();
    MENUADDITEM("&Fail", "Runs a command that fails on its first run", {}, {}, act(Fail));
    MENUEND();
    bar->AddHelp(Value(ValueFn([](const ValueList&) {
        About();
        return Value{};
    })));
    MENUEND();

    // Save layout and Open layout join the File menu below Open, with their keys.
    std::shared_ptr<TMenu> file = bar->aMenuItems.front()->bAction.AsMenu();
    auto save = TMenuItem::New("Save &layout...\tCtrl+Shift+S",
                               "Writes the window, its menu, brush and font to the layout file",
                               false, true, act(SaveLayout));
    auto open = TMenuItem::New("Open la&yout...\tCtrl+Shift+O", "Reads the layout file back", false,
                               true, act(OpenLayout));
    file->Insert(open, 3);
    file->Insert(save, 4);
    if (!bar->oAccTable) bar->oAccTable = std::make_shared<TAccTable>();
    bar->oAccTable->Add('S', kCtrl | kShift, save->nId);
    bar->oAccTable->Add('O', kCtrl | kShift, open->nId);
    // The Edit menu shows Ctrl+C and Ctrl+V; here they are keys as well.
    std::shared_ptr<TMenu> edit = bar->aMenuItems[1]->bAction.AsMenu();
    for (const auto& item : edit->aMenuItems) {
        if (item->cCaption().starts_with("&Copy\t")) bar->oAccTable->Add('C', kCtrl, item->nId);
        if (item->cCaption().starts_with("&Paste\t")) bar->oAccTable->Add('V', kCtrl, item->nId);
    }
    return bar;
}

// The picture of the Picture page, as the bytes of a BMP file: 160 x 120 pixels in four
// quarters, red and green above, blue and yellow below, in a white frame.
std::string picture_bmp() {
    constexpr int w = 160, h = 120, row = (w * 3 + 3) / 4 * 4;
    std::string b(static_cast<std::size_t>(54 + row * h), '\0');
    const auto put = [&b](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<std::uint32_t>(b.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, w, 4);
    put(22, h, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(row * h), 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Color c = x < w / 2 ? (y < h / 2 ? NRGB(255, 0, 0) : NRGB(0, 0, 255))
                                : (y < h / 2 ? NRGB(0, 128, 0) : NRGB(255, 255, 0));
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = NRGB(255, 255, 255);
            const auto at = static_cast<std::size_t>(54 + (h - 1 - y) * row + x * 3);
            b[at] = static_cast<char>(NRGBBLUE(c));
            b[at + 1] = static_cast<char>(NRGBGREEN(c));
            b[at + 2] = static_cast<char>(NRGBRED(c));
        }
    }
    return b;
}

// ---- the folder -----------------------------------------------------------------------------

// The popup of a right click on the tabs: every tab, checked when visible.
std::shared_ptr<TMenu> TabsPopup(TFolderEx& oFolder, int) {
    std::shared_ptr<TMenu> oMenu = MENUBEGIN(true, false, nullptr, true);
    for (int i = 1; i <= kTabs; ++i) {
        const bool lVisible = oFolder.aVisible[static_cast<std::size_t>(i - 1)];
        MENUADDITEM(oFolder.aPrompts[static_cast<std::size_t>(i - 1)], std::nullopt, lVisible,
                    std::nullopt, [i, lVisible](TMenuItem&) {
                        if (lVisible)
                            g.oFolder->HideTab(i);
                        else
                            g.oFolder->ShowTab(i);
                    });
    }
    MENUEND();
    return oMenu;
}

// The colours of the form's labels and buttons: those of the folder's pages.
const Color kInk = NRGB(0, 0, 0), kPaper = NRGB(255, 255, 255);

// A label whose "&" letter takes the focus to the field created after it.
void Label(const std::shared_ptr<TWindow>& oPage, int nRow, int nCol, int nWidth,
           const std::string& cText) {
    auto say = std::make_shared<TSay>();
    say->New({.nRow = nRow,
              .nCol = nCol,
              .bText = [cText] { return cText; },
              .oWnd = oPage,
              .lPixels = true,
              .nClrText = kInk,
              .nClrBack = kPaper,
              .nWidth = nWidth,
              .nHeight = 20});
}

// The Notes page: the notes and their button, then the rest of the form. The Tab key goes
// through the fields in this order; any change of a field is a change of the document.
void BuildForm(const std::shared_ptr<TWindow>& oPage) {
    g.oNotes = std::make_shared<TMultiGet>();
    g.oNotes->New({.nTop = 16,
                   .nLeft = 16,
                   .oWnd = oPage,
                   .nWidth = 420,
                   .nHeight = 60,
                   .lVScroll = true,
                   .lBorder = true,
                   .lReadOnly = false,
                   .bSetGet =
                       [](Opt<Value> v) {
                           if (v) g.cNotes = plain_lines(v->AsText());
                           return Value(g.cNotes);
                       },
                   .bChange = [] { changed(); }});
    auto upper = std::make_shared<TButton>();
    upper->New(
        92, 16, "&Upper case", oPage,
        [](TButton&) {
            std::string text = g.cNotes;
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            set_notes(text);
            changed();
        },
        120, 28, std::nullopt, nullptr, false, true);

    Label(oPage, 96, 146, 72, "&Your name:");
    g.oName = std::make_shared<TGet>();
    g.oName->New({.nRow = 94,
                  .nCol = 222,
                  .bSetGet =
                      [](Opt<Value> v) {
                          if (v) g.cName = v->AsText();
                          return Value(g.cName);
                      },
                  .oWnd = oPage,
                  .nWidth = 214,
                  .nHeight = 22,
                  .lPixel = true,
                  .bChange = [] { changed(); }});

    Label(oPage, 134, 16, 60, "&Country:");
    ValueList countries;
    for (const char* c : kCountries)
        countries.emplace_back(std::string(c));
    g.oCountry = std::make_shared<TComboBox>();
    g.oCountry->New({.nRow = 132,
                     .nCol = 80,
                     .aItems = countries,
                     .nWidth = 150,
                     .nHeight = 120,
                     .oWnd = oPage,
                     .bChange = [] { changed(); },
                     .lPixel = true});

    Label(oPage, 134, 250, 40, "Ta&gs:");
    ValueList tags;
    for (const char* t : kTags)
        tags.emplace_back(std::string(t));
    g.oTags = std::make_shared<TListBox>();
    g.oTags->New({.nRow = 132,
                  .nCol = 296,
                  .aItems = tags,
                  .nWidth = 140,
                  .nHeight = 96,
                  .oWnd = oPage,
                  .bChange = [] { changed(); },
                  .lPixel = true,
                  .lMultiple = true});

    g.oSubscribed = std::make_shared<TCheckBox>();
    g.oSubscribed->New({.nRow = 168,
                        .nCol = 16,
                        .cCaption = "Su&bscribed",
                        .oWnd = oPage,
                        .nWidth = 120,
                        .nHeight = 20,
                        .bChange = [] { changed(); },
                        .nClrFore = kInk,
                        .nClrBack = kPaper,
                        .lPixel = true});

    Label(oPage, 196, 16, 60, "Priority:");
    g.oPriority = std::make_shared<TRadMenu>();
    g.oPriority->New({.nRow = 196,
                      .nCol = 80,
                      .aPrompts = {"Lo&w", "&Medium", "H&igh"},
                      .oWnd = oPage,
                      .bChange = [] { changed(); },
                      .nClrFore = kInk,
                      .nClrBack = kPaper,
                      .nWidth = 100,
                      .nHeight = 18,
                      .lPixel = true});
}

void BuildPages() {
    std::shared_ptr<TWindow> notes = g.oFolder->aDialogs[kTabNotes - 1];
    std::shared_ptr<TWindow> scroll = g.oFolder->aDialogs[kTabScroll - 1];
    std::shared_ptr<TWindow> picture = g.oFolder->aDialogs[kTabPicture - 1];
    std::shared_ptr<TWindow> languages = g.oFolder->aDialogs[kTabLanguages - 1];

    BuildForm(notes);

    g.oBar = std::make_shared<TScrollBar>();
    g.oBar->New(20, 16, 0, 100, 10, false, scroll, 300, 17, {}, {}, {}, {}, {}, true);
    g.oValue = std::make_shared<TSay>();
    g.oValue->New({.nRow = 20,
                   .nCol = 332,
                   .bText = [] { return value_text(); },
                   .oWnd = scroll,
                   .lPixels = true,
                   .nWidth = 120,
                   .nHeight = 20,
                   .lUpdate = true});
    // The bar moves itself for its arrows and page areas; every move shows up in the value.
    TScrollBar* bar = g.oBar.get();
    const auto follow = [bar] {
        if (bar->GetPos() != g.nValue) changed();
        set_value(bar->GetPos());
    };
    g.oBar->bGoUp = g.oBar->bGoDown = g.oBar->bPageUp = g.oBar->bPageDown = follow;
    g.oBar->bGoTop = g.oBar->bGoBottom = follow;
    g.oBar->bPos = g.oBar->bTrack = [bar, follow](int n) {
        bar->SetPos(n);
        follow();
    };

    g.oZoom = std::make_shared<TSay>();
    g.oZoom->New({.nRow = 8,
                  .nCol = 16,
                  .bText = [] { return zoom_text(); },
                  .oWnd = picture,
                  .lPixels = true,
                  .nWidth = 120,
                  .nHeight = 20,
                  .lUpdate = true});
    // The picture scrolls with its bars once the zoom makes it larger than the control.
    g.oPicture = std::make_shared<TBitmap>();
    g.oPicture->New({.nRow = 36,
                     .nCol = 16,
                     .nWidth = 500,
                     .nHeight = 240,
                     .oWnd = picture,
                     .lScroll = true,
                     .lPixel = true});
    g.oPicture->LoadFromString(picture_bmp());

    int nRow = 16;
    for (const char* line : kGreetings) {
        auto say = std::make_shared<TSay>();
        say->New({.nRow = nRow,
                  .nCol = 16,
                  .bText = [line] { return std::string(line); },
                  .oWnd = languages,
                  .lPixels = true,
                  .nClrText = NRGB(0, 0, 0),
                  .nClrBack = NRGB(255, 255, 255),
                  .nWidth = 400,
                  .nHeight = 22});
        nRow += 30;
    }
}

void MAIN(const KvRunOptions& o) {
    KvScope scope("MAIN"); // the program's frame on the resource registry's call chains
    const auto* settings = o.Values("--settings");
    g.cIniFile = settings ? settings->front() : beside_program("workbench.ini");
    const auto* layout = o.Values("--layout");
    g.lLayoutGiven = layout != nullptr;
    g.cLayoutFile =
        layout ? layout->front()
               : (std::filesystem::path(g.cIniFile).parent_path() / "workbench.kvo").string();
    g.oIni = TIni::New(g.cIniFile);
    g.oIni->lAutoSet = false; // only a closing window writes

    KvRegisterMethod("Open", [](TObject&, const ValueList&) {
        OpenLayout();
        return Value{};
    });

    g.oWnd = std::make_shared<TWindow>();
    g.oWnd->New({.nTop = 40,
                 .nLeft = 40,
                 .nBottom = 439,
                 .nRight = 599,
                 .cTitle = "Korvel - Workbench",
                 .oMenu = BuildMenuBar(),
                 .nClrFore = NRGB(0, 0, 0),
                 .nClrBack = kColours[0],
                 .lPixel = true});
    g.oWnd->bCopy = Copy;
    g.oWnd->bPaste = Paste;
    g.oWnd->bValid = CloseAsked;

    BuildMsgBar();

    const TRect client = g.oWnd->GetCliRect();
    g.oFolder = std::make_shared<TFolderEx>();
    g.oFolder->New({.nRow = 4,
                    .nCol = 4,
                    .nWidth = client.nWidth() - 8,
                    .nHeight = client.nHeight() - 8 - g.oMsgBar->Height(),
                    .oWnd = g.oWnd,
                    .lPixel = true,
                    .aPrompts = Value(ValueList{"&Notes", "&Scroll", "&Picture", "&Languages"}),
                    .bPopup = TabsPopup});
    BuildPages();
    // The folder fills the client area, whatever size the window takes.
    g.oWnd->bResized = [](Opt<int>, Opt<int>, Opt<int>) {
        const TRect r = g.oWnd->GetCliRect();
        const int nBar = g.oMsgBar ? g.oMsgBar->Height() : 0;
        if (g.oFolder && r.nWidth() > 8 && r.nHeight() > 8 + nBar)
            g.oFolder->SetSize(r.nWidth() - 8, r.nHeight() - 8 - nBar);
        return Value{};
    };
    restore_settings();
    if (const auto* move = o.Numbers("--move"))
        g.oWnd->Move((*move)[0], (*move)[1], (*move)[2], (*move)[3]);
    g.lChanged = false;

    // The keyboard starts in the form when the Notes page is shown.
    g.oWnd->bInit = [](TWindow&) {
        if (selected_tab() == kTabNotes && g.oNotes) g.oNotes->SetFocus();
    };
    g.oWnd->Activate(std::nullopt, {}, {}, {}, g.oWnd->bResized, {}, {}, g.oWnd->bInit);
    if (g.oBlink) g.oBlink->End();
}

void report() {
    // The window's background colour as 0xBBGGRR: what a reopened layout brought back; and how
    // far the picture is scrolled (its vertical and horizontal offsets).
    const Color pane = g.oWnd ? g.oWnd->nClrPane.value_or(0) : 0;
    std::printf("workbench: copies %d pastes %d saved %d opened %d abouts %d fail-calls %d "
                "fail-done %d blinks %d changed %d pane %06X picture %d,%d\n",
                g.n.copies, g.n.pastes, g.n.saved, g.n.opened, g.n.abouts, g.n.fail_calls,
                g.n.fail_done, g.n.blinks, g.lChanged ? 1 : 0, static_cast<unsigned>(pane),
                g.oPicture ? g.oPicture->nX : 0, g.oPicture ? g.oPicture->nY : 0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    KvRunPlan plan;
    plan.cProgram = "workbench";
    plan.cSnapshot = "workbench.png";
    plan.aValueOptions = {{"--settings", 1}, {"--layout", 1}};
    plan.aNumberOptions = {{"--move", 4}};
    const int code = KvRunProgram(argc, argv, plan, MAIN);
    report();
    g = Workbench{};
    return code;
}
