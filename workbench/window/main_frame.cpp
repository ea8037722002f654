#include "workbench/window/main_frame.h"

#include <algorithm>
#include <cstdlib>

#include <dlfcn.h>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/cmdproc.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/persist/splitter.h>
#include <wx/persist/toplevel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "hostside/formats/image_file.h"
#include "hostside/formats/image_layout.h"
#include "hostside/formats/report.h"
#include "hostside/drive/toolkit_events.h"
#include "hostside/host/plugin_host.h"
#include "hostside/run/run_job.h"
#include "workbench/window/element_list.h"
#include "workbench/window/hex_view.h"
#include "workbench/window/job_run_view.h"
#include "workbench/window/timeline_drawing.h"
#include "workbench/window/virtual_controller.h"
#include "workbench/window/window_settings.h"
#include "workbench/window/window_text.h"

namespace {

enum {
    ID_NEW_JOB = wxID_HIGHEST + 1,
    ID_NEW,
    ID_DUPLICATE,
    ID_DELETE,
    ID_RENAME,
    ID_RUN,
    ID_LOAD_CONTROLLERS,
    ID_IMPORT_IMAGE,
    ID_EXPORT_IMAGE,
    ID_EXPORT_RUN_PICTURE,
};

// What the window asks for when there is room: wide enough for the element
// list, the panel and the packet side by side.
const wxSize kPreferredSize(1440, 900);

// The toolkit lays a multi-line text out anew whenever it is set, even to
// what it holds: the text is set only when it differs from what was set last.
void show_text(wxTextCtrl* view, const wxString& text) {
    auto* shown = static_cast<wxStringClientData*>(view->GetClientObject());
    if (shown && shown->GetData() == text) return;
    view->SetClientObject(new wxStringClientData(text));
    view->ChangeValue(text);
}

wxTextCtrl* monospace_view(wxWindow* parent, long wrap) {
    auto* view = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wrap);
    view->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    return view;
}

// A splitter starts at a size that holds both panes: the toolkit allocates
// the panes once before the first layout, and a pane with scroll bars given
// less than their minimum (a default-sized splitter is 20 x 20) makes GTK
// complain on every start.
wxSplitterWindow* splitter(wxWindow* parent, const char* name) {
    auto* split = new wxSplitterWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(600, 600),
                                       wxSP_LIVE_UPDATE | wxSP_3DSASH, name);
    split->SetMinimumPaneSize(60);
    return split;
}

// The plug-in's description of its element type, for the catalog: the
// window shows it in its own language.
[[maybe_unused]] const char* const kPluginDescription = wxTRANSLATE("Set output data at the scanner controller");

// GTK animates every change of a control's state (enabled, checked) for a
// fifth of a second, restyling the control on each frame. Opening a job or
// showing another element changes dozens of the panel's controls at once,
// and their transitions made the frame that shows the change about twice as
// long. The window shows its changes at once instead. The toolkit's settings
// object is reached by name: GTK is loaded with the toolkit, and its own
// headers are no part of the build. Set only when on, since setting it
// restyles every window.
void show_changes_without_transitions() {
    using SettingsGetter = void* (*)();
    using PropertyAccess = void (*)(void*, const char*, ...);
    const auto settings = reinterpret_cast<SettingsGetter>(dlsym(RTLD_DEFAULT, "gtk_settings_get_default"));
    const auto get = reinterpret_cast<PropertyAccess>(dlsym(RTLD_DEFAULT, "g_object_get"));
    const auto set = reinterpret_cast<PropertyAccess>(dlsym(RTLD_DEFAULT, "g_object_set"));
    void* gtk_settings = settings && get && set ? settings() : nullptr;
    if (!gtk_settings) return;
    int animated = 0;  // a gboolean
    get(gtk_settings, "gtk-enable-animations", &animated, nullptr);
    if (animated) set(gtk_settings, "gtk-enable-animations", 0, nullptr);
}

wxString job_wildcard() { return _("Workbench jobs (*.vxjob)|*.vxjob|All files|*"); }
wxString image_wildcard() { return _("Element images (*.vxel)|*.vxel|All files|*"); }

}  // namespace

void prefer_plain_scroll_bars() { setenv("GTK_OVERLAY_SCROLLING", "0", 0); }

MainFrame::MainFrame(PluginHost& host, wxConfigBase* settings)
    : wxFrame(nullptr, wxID_ANY, "vaxo-workbench", wxDefaultPosition, kPreferredSize, wxDEFAULT_FRAME_STYLE,
              "vaxo-workbench"),
      host_(host),
      dialogs_(toolkit_dialogs()) {
    show_changes_without_transitions();
    WindowSettings::use(settings);
    main_split_ = splitter(this, "elements_split");
    wxWindow* left = build_left(main_split_);
    work_split_ = splitter(main_split_, "panel_split");

    // The plug-in's panel goes into host_window_, a window that the host
    // owns and hands over empty; the scroller keeps all of it reachable.
    panel_scroller_ = new wxScrolledWindow(work_split_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                           wxVSCROLL | wxHSCROLL);
    panel_scroller_->SetScrollRate(10, 10);
    panel_scroller_->ShowScrollbars(wxSHOW_SB_DEFAULT, wxSHOW_SB_DEFAULT);
    host_window_ = new wxPanel(panel_scroller_, wxID_ANY);
    auto* scroll_sizer = new wxBoxSizer(wxVERTICAL);
    scroll_sizer->Add(host_window_, 0, wxALL, 4);
    panel_scroller_->SetSizer(scroll_sizer);

    notebook_ = new wxNotebook(work_split_, wxID_ANY);
    notebook_->AddPage(build_packet_page(notebook_), _("Packet"));
    image_view_ = monospace_view(notebook_, wxTE_DONTWRAP);
    notebook_->AddPage(image_view_, _("Saved image"));
    controllers_view_ = monospace_view(notebook_, wxTE_WORDWRAP);
    notebook_->AddPage(controllers_view_, _("Controllers"));
    job_run_page_ = build_job_run_page(notebook_);
    notebook_->AddPage(job_run_page_, _("Job run"));
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        if (notebook_->GetCurrentPage() == job_run_page_) run_element();
        if (notebook_->GetCurrentPage() == image_view_) show_saved_image();
        event.Skip();
    });

    main_split_->SplitVertically(left, work_split_, left->GetBestSize().x + 12);
    work_split_->SplitVertically(panel_scroller_, notebook_, 380);
    work_split_->SetSashGravity(0.0);
    CreateStatusBar();

    PanelSlot panel{host_window_, [this] {
                        host_window_->SetSizer(nullptr);
                        host_window_->DestroyChildren();
                        laid_out_children_ = 0;
                    }};
    job_ = std::make_unique<JobModel>(host_, std::move(panel));
    job_->on_rows_change = [this](JobModel::RowsChange change, size_t row) {
        job_run_view_->rows_changed(*job_, change, row);
    };
    job_->on_change = [this](bool in_callback) {
        // The plug-in calls from inside its event handler: update afterwards.
        if (in_callback)
            CallAfter([this] { refresh_views(); });
        else
            refresh_views();
    };
    build_menu();
    Bind(wxEVT_MENU, &MainFrame::OnNewJob, this, ID_NEW_JOB);
    Bind(wxEVT_MENU, &MainFrame::OnUndo, this, wxID_UNDO);
    Bind(wxEVT_MENU, &MainFrame::OnRedo, this, wxID_REDO);
    Bind(wxEVT_MENU, &MainFrame::OnNew, this, ID_NEW);
    Bind(wxEVT_MENU, &MainFrame::OnDuplicate, this, ID_DUPLICATE);
    Bind(wxEVT_MENU, &MainFrame::OnDelete, this, ID_DELETE);
    Bind(wxEVT_MENU, &MainFrame::OnRename, this, ID_RENAME);
    Bind(wxEVT_MENU, &MainFrame::OnRun, this, ID_RUN);
    Bind(wxEVT_MENU, &MainFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &MainFrame::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &MainFrame::OnSaveAs, this, wxID_SAVEAS);
    Bind(wxEVT_MENU, &MainFrame::OnImportImage, this, ID_IMPORT_IMAGE);
    Bind(wxEVT_MENU, &MainFrame::OnExportImage, this, ID_EXPORT_IMAGE);
    Bind(wxEVT_MENU, &MainFrame::OnExportRunPicture, this, ID_EXPORT_RUN_PICTURE);
    Bind(wxEVT_MENU, &MainFrame::OnLoadControllers, this, ID_LOAD_CONTROLLERS);
    Bind(wxEVT_MENU, &MainFrame::OnQuit, this, wxID_EXIT);
    Bind(wxEVT_BUTTON, &MainFrame::OnNew, this, ID_NEW);
    Bind(wxEVT_BUTTON, &MainFrame::OnDuplicate, this, ID_DUPLICATE);
    Bind(wxEVT_BUTTON, &MainFrame::OnDelete, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &MainFrame::OnRename, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &MainFrame::OnRun, this, ID_RUN);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
    Bind(wxEVT_SHOW, [](wxShowEvent& event) {
        if (event.IsShown()) WindowSettings::laid_out();
        event.Skip();
    });
    element_list_->show_job(job_.get());
    element_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &MainFrame::OnListSelect, this);
    packet_fields_->Bind(wxEVT_LIST_ITEM_SELECTED, &MainFrame::OnFieldSelected, this);
    packet_fields_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { packet_hex_->mark_field(0, 0); });

    restore_layout();
    refresh_views();
}

MainFrame::~MainFrame() {
    // Saved now, while every window still has its size; the toolkit saves
    // them once more as they are destroyed, into the store that stays open.
    wxPersistenceManager& settings = wxPersistenceManager::Get();
    for (void* window : std::initializer_list<void*>{fields_split_, packet_split_, work_split_, main_split_,
                                                     static_cast<wxTopLevelWindow*>(this)})
        settings.Save(window);
    WindowSettings::flush();
    job_->on_rows_change = nullptr;  // the job run has nothing left to follow
    job_.reset();  // the elements go while their panel still exists
    host_.reset_gui();
}

void MainFrame::restore_layout() {
    const int display = wxDisplay::GetFromPoint(GetPosition());
    fit_into(wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea());
    wxPersistenceManager::Get().RegisterAndRestore(static_cast<wxTopLevelWindow*>(this));
    // A size remembered on a larger screen must not push the buttons off this one.
    fit_into(wxDisplay(this).GetClientArea());
    Layout();
    for (wxSplitterWindow* split : {main_split_, work_split_, packet_split_, fields_split_})
        wxPersistenceManager::Get().RegisterAndRestore(split);
}

void MainFrame::fit_into(const wxRect& area) {
    wxRect rect = GetRect();
    rect.SetSize(wxSize(std::min(rect.width, area.width), std::min(rect.height, area.height)));
    if (!area.Contains(rect)) rect = rect.CenterIn(area);
    SetSize(rect);
}

void MainFrame::build_menu() {
    auto* file = new wxMenu;
    file->Append(ID_NEW_JOB, _("&New job") + "\tCtrl+Shift+N");
    file->Append(wxID_OPEN, _("&Open job...") + "\tCtrl+O");
    file->Append(wxID_SAVE, _("&Save job") + "\tCtrl+S");
    file->Append(wxID_SAVEAS, _("Save job &as..."));
    file->AppendSeparator();
    file->Append(ID_IMPORT_IMAGE, _("&Import element image..."));
    file->Append(ID_EXPORT_IMAGE, _("&Export element image..."));
    file->Append(ID_EXPORT_RUN_PICTURE, _("E&xport job run picture..."));
    file->AppendSeparator();
    file->Append(ID_LOAD_CONTROLLERS, _("Load &controllers...") + "\tCtrl+L");
    file->AppendSeparator();
    file->Append(wxID_EXIT, _("&Quit") + "\tCtrl+Q");
    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, _("&Undo") + "\tCtrl+Z");
    edit->Append(wxID_REDO, _("&Redo") + "\tCtrl+Shift+Z");
    job_->history().SetEditMenu(edit);
    job_->history().SetRedoAccelerator("\tCtrl+Shift+Z");
    job_->history().SetMenuStrings();
    auto* element = new wxMenu;
    element->Append(ID_NEW, _("&New") + "\tCtrl+N");
    element->Append(ID_DUPLICATE, _("&Duplicate") + "\tCtrl+D");
    element->Append(ID_DELETE, _("De&lete"));
    element->Append(ID_RENAME, _("&Rename...") + "\tF2");
    element->AppendSeparator();
    element->Append(ID_RUN, _("R&un") + "\tF5");
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(edit, _("&Edit"));
    bar->Append(element, _("&Element"));
    SetMenuBar(bar);
}

wxWindow* MainFrame::build_left(wxWindow* parent) {
    auto* panel = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    const ElementType type = host_.element_type();
    auto* header = new wxBoxSizer(wxHORIZONTAL);
    if (type.large_icon) header->Add(new wxStaticBitmap(panel, wxID_ANY, *type.large_icon), 0, wxRIGHT, 4);
    if (type.small_icon)
        header->Add(new wxStaticBitmap(panel, wxID_ANY, *type.small_icon), 0, wxRIGHT | wxALIGN_BOTTOM, 8);
    auto* name = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(type.name));
    name->SetFont(name->GetFont().Bold());
    header->Add(name, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(header, 0, wxALL, 6);
    // The plug-in's own description, in the window's language where the catalog has it.
    auto* description = new wxStaticText(panel, wxID_ANY, wxGetTranslation(wxString::FromUTF8(type.description)));
    description->Wrap(190);
    sizer->Add(description, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    sizer->Add(new wxStaticText(panel, wxID_ANY, _("Elements")), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    element_list_ = new ElementList(panel, wxSize(190, 120));
    sizer->Add(element_list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* buttons = new wxGridSizer(2, 2, 4, 4);
    new_button_ = new wxButton(panel, ID_NEW, _("New"));
    buttons->Add(new_button_, 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_DUPLICATE, _("Duplicate")), 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_DELETE, _("Delete")), 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_RENAME, _("Rename")), 0, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    panel->SetSizer(sizer);
    return panel;
}

wxWindow* MainFrame::build_packet_page(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    run_button_ = new wxButton(page, ID_RUN, _("Run"));
    top->Add(run_button_, 0, wxRIGHT, 8);
    // On a narrow page the hint ends in "..." and shows whole on hover.
    auto* hint = new wxStaticText(page, wxID_ANY, _("The packet follows every edit; Run asks for it again."),
                                  wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    hint->SetToolTip(hint->GetLabel());
    hint->SetMinSize(wxSize(40, -1));
    top->Add(hint, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(top, 0, wxALL | wxEXPAND, 4);

    packet_split_ = splitter(page, "packet_split");
    virtual_controller_ = new VirtualController(packet_split_);
    fields_split_ = splitter(packet_split_, "fields_split");
    packet_fields_ = new FieldList(fields_split_);
    packet_fields_->AppendColumn(_("Offset"), wxLIST_FORMAT_RIGHT, 60);
    packet_fields_->AppendColumn(_("Field"), wxLIST_FORMAT_LEFT, 170);
    packet_fields_->AppendColumn(_("Value"), wxLIST_FORMAT_LEFT, 120);
    packet_fields_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        fit_field_columns();
    });
    // The rows are drawn, and the pointer moves, in the list's inner windows.
    for (wxWindow* inner : packet_fields_->GetChildren()) inner->Bind(wxEVT_MOTION, &MainFrame::OnFieldsMotion, this);
    packet_hex_ = new HexView(fields_split_);
    fields_split_->SplitVertically(packet_fields_, packet_hex_, -300);
    fields_split_->SetSashGravity(1.0);
    page->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        arrange_packet_panes(event.GetSize().x);
    });
    packet_split_->SplitHorizontally(virtual_controller_, fields_split_, -280);
    packet_split_->SetSashGravity(0.5);
    sizer->Add(packet_split_, 1, wxEXPAND);
    page->SetSizer(sizer);
    return page;
}

wxWindow* MainFrame::build_job_run_page(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY,
                                _("Every column is one element: the outputs after it runs. Click a column to select its element.")),
               0, wxALL, 4);
    job_run_view_ = new JobRunView(page);
    job_run_view_->on_select = [this](size_t k) { select_element(static_cast<int>(k)); };
    sizer->Add(job_run_view_, 1, wxEXPAND);
    page->SetSizer(sizer);
    return page;
}

bool MainFrame::has_unsaved_changes() const { return job_->changed(); }

void MainFrame::refresh_list() { element_list_->refresh(); }

void MainFrame::refresh_views() {
    // A panel that shows no element would take clicks that store nowhere.
    host_window_->Show(job_->shown() != nullptr);
    if (host_window_->GetChildren().size() != laid_out_children_) after_panel_change();
    refresh_list();
    show_text(controllers_view_, shown_bytes(format_controllers(host_.controllers())));
    Element* selected = host_.selected();
    // Like the job run, the saved image is written while its tab is in view
    // only: a hidden text view still lays out all it is given, a millisecond
    // or two of every frame that shows another element.
    if (notebook_->GetCurrentPage() == image_view_) show_saved_image();
    refresh_packet(selected && pulse_enabled(host_, *selected));
    const std::string& path = job_->path();
    SetTitle(wxString("vaxo-workbench") + (path.empty() ? "" : " - " + shown_bytes(path)) +
             (has_unsaved_changes() ? " *" : ""));
    const size_t elements = host_.elements().size(), controllers = host_.controllers().size();
    SetStatusText(with_values(wxPLURAL("%1 element", "%1 elements", elements), {wxString::Format("%zu", elements)}) +
                  ", " +
                  with_values(wxPLURAL("%1 controller", "%1 controllers", controllers),
                              {wxString::Format("%zu", controllers)}));
}

void MainFrame::show_saved_image() {
    Element* selected = host_.selected();
    if (!selected) {
        show_text(image_view_, _("No element is selected."));
        return;
    }
    const std::vector<uint8_t> image = host_.save(*selected);
    show_text(image_view_, wxString::FromUTF8(hex_dump(image) + "\n" + format_image(decode_image(image), image)));
}

PacketRun MainFrame::refresh_packet(bool pulse_on) {
    Element* selected = host_.selected();
    const PacketRun run = selected ? host_.run(*selected) : PacketRun();
    // The marks say what the last edit changed: they stay until a packet of
    // the same element differs again, and go with another element.
    if (selected != shown_element_) {
        changed_bytes_.assign(run.block.size(), false);
    } else if (run.block != shown_block_) {
        changed_bytes_.assign(run.block.size(), false);
        for (size_t i = 0; i < run.block.size(); ++i)
            changed_bytes_[i] = i >= shown_block_.size() || run.block[i] != shown_block_[i];
    }
    shown_element_ = selected;
    shown_block_ = run.block;
    const std::vector<PacketField> fields = decode_packet(run.block);
    show_packet(run, fields);

    // The job run is worked out while its tab is in view only (and for its
    // picture): a hidden tab costs an edit nothing, however long the job.
    if (job_run_wanted_ || notebook_->GetCurrentPage() == job_run_page_)
        job_run_view_->update(*job_, selected ? &run : nullptr, pulse_on);
    std::vector<VirtualOutput> outputs;
    if (selected && run.info.status == VAXO_OK) {
        const Controller* controller = nullptr;
        for (const Controller& c : host_.controllers())
            if (c.config.controller_index == run.info.controller) controller = &c;
        outputs = virtual_outputs(fields, controller ? &controller->config : nullptr, pulse_on);
    }
    virtual_controller_->show(std::move(outputs));
    return run;
}

void MainFrame::after_panel_change() {
    laid_out_children_ = host_window_->GetChildren().size();
    host_window_->Layout();
    host_window_->Fit();
    panel_scroller_->FitInside();
    panel_scroller_->Layout();
    // The panel's pane is at least as wide as the panel and its scroll bar.
    const int needed = host_window_->GetSize().x + 8 + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, panel_scroller_) + 4;
    if (work_split_->GetSashPosition() < needed) work_split_->SetSashPosition(needed);
    Layout();
}

void MainFrame::new_job() {
    std::string error;
    if (!job_->start_new(_("Element").utf8_string() + " 1", error))
        SetStatusText(shown_bytes(error));
}

Element* MainFrame::new_element() {
    std::string error;
    const std::string name = _("Element").utf8_string() + " " + std::to_string(job_->take_number());
    Element* element = job_->new_element(name, error);
    if (!element) SetStatusText(shown_bytes(error));
    return element;
}

Element* MainFrame::duplicate_element() {
    Element* original = job_->shown();
    if (!original) return nullptr;
    std::string error;
    const wxString name = with_values(_("%1 copy"), {wxString::FromUTF8(original->name)});
    Element* copy = job_->duplicate_shown(name.utf8_string(), error);
    if (!copy) SetStatusText(shown_bytes(error));
    return copy;
}

bool MainFrame::delete_element() {
    std::string error;
    return job_->delete_shown(error);
}

bool MainFrame::rename_element(const std::string& name) {
    std::string error;
    return job_->rename_shown(name, error);
}

bool MainFrame::select_element(int row) {
    commit_typing();  // a click on the list or the job run leaves the panel's focus only afterwards
    if (row < 0 || !job_->show(static_cast<size_t>(row))) return false;
    refresh_views();
    return true;
}

bool MainFrame::undo() { return job_->undo(); }
bool MainFrame::redo() { return job_->redo(); }

PacketRun MainFrame::run_element() {
    Element* selected = job_->shown();
    return refresh_packet(selected && pulse_enabled(host_, *selected));
}

void MainFrame::show_packet(const PacketRun& run, const std::vector<PacketField>& fields) {
    std::vector<FieldList::Row> rows = {
        {"", _("status"), wxString::Format("%d", run.info.status)},
        {"", _("controller"), wxString::Format("%u", run.info.controller)},
        {"", _("code"), wxString::Format("%d", run.info.code)},
    };
    if (run.info.status == VAXO_OK) {
        rows.push_back({"", _("flags"), wxString::Format("0x%08X", run.info.flags)});
        for (const PacketField& field : fields) {
            const PacketFieldLayout& layout = *field.layout;
            const std::vector<int64_t> values(field.values.begin(), field.values.end());
            const std::string shown = layout.is_text ? "\"" + escape_text(field.text) + "\""
                                                     : format_values(layout.name, layout.width, values);
            rows.push_back({wxString::Format("%u", layout.offset), wxGetTranslation(layout.name), wxString::FromUTF8(shown),
                            layout.offset, uint32_t{layout.width} * layout.count});
        }
    }
    // The chosen field stays chosen across edits that keep the rows as many.
    packet_fields_->show(std::move(rows));
    fit_field_columns();

    const FieldList::Row* chosen = packet_fields_->chosen();
    packet_hex_->show(run.block, changed_bytes_, chosen ? chosen->at : 0, chosen ? chosen->size : 0);
}

void MainFrame::fit_field_columns() {
    // Offset and field name are shown whole; the value takes the rest of the
    // width, and a value longer than that shows whole in the tooltip of its row.
    // The offsets and names recur from packet to packet (and the list is
    // fitted again on each of its size events): each text is measured once.
    const auto text_width = [this](const wxString& text) {
        const auto known = field_text_widths_.find(text);
        if (known != field_text_widths_.end()) return known->second;
        return field_text_widths_[text] = packet_fields_->GetTextExtent(text).x;
    };
    const auto column_width = [&](int column) {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        packet_fields_->GetColumn(column, heading);
        int width = text_width(heading.GetText());
        for (long row = 0; row < packet_fields_->GetItemCount(); ++row)
            width = std::max(width, text_width(packet_fields_->GetItemText(row, column)));
        return width + 16;
    };
    const int offset = column_width(0), name = column_width(1);
    const int rest = packet_fields_->GetClientSize().x - offset - name;
    for (const auto& [column, width] : {std::pair{0, offset}, {1, name}, {2, std::max(rest, 60)}})
        if (packet_fields_->GetColumnWidth(column) != width) packet_fields_->SetColumnWidth(column, width);
}

void MainFrame::OnFieldsMotion(wxMouseEvent& event) {
    event.Skip();
    auto* under = static_cast<wxWindow*>(event.GetEventObject());
    const wxPoint at = packet_fields_->ScreenToClient(under->ClientToScreen(event.GetPosition()));
    wxString tip;
    const long top = packet_fields_->GetTopItem();
    for (long row = std::max(0l, top); row < packet_fields_->GetItemCount() && row <= top + packet_fields_->GetCountPerPage(); ++row) {
        wxRect cell;
        if (!packet_fields_->GetSubItemRect(row, 2, cell) || !cell.Contains(at)) continue;
        const wxString value = packet_fields_->GetItemText(row, 2);
        if (packet_fields_->GetTextExtent(value).x + 8 > packet_fields_->GetColumnWidth(2)) tip = value;
    }
    if (under->GetToolTipText() != tip) {
        if (tip.empty()) under->UnsetToolTip();
        else under->SetToolTip(tip);
    }
}

void MainFrame::arrange_packet_panes(int page_width) {
    // The decoded fields beside the hex dump where the page holds both,
    // above it where it does not.
    const wxSplitMode mode = page_width >= 760 ? wxSPLIT_VERTICAL : wxSPLIT_HORIZONTAL;
    if (fields_split_->GetSplitMode() == mode) return;
    fields_split_->SetSplitMode(mode);
    fields_split_->SetSashGravity(mode == wxSPLIT_VERTICAL ? 1.0 : 0.5);
    const wxSize size = fields_split_->GetClientSize();
    fields_split_->SetSashPosition(mode == wxSPLIT_VERTICAL ? size.x - 300 : size.y / 2);
    fields_split_->UpdateSize();
}

void MainFrame::OnFieldSelected(wxListEvent& event) {
    if (const FieldList::Row* field = packet_fields_->row(event.GetIndex()))
        packet_hex_->mark_field(field->at, field->size);
}

bool MainFrame::open_job(const std::string& path, std::string& error) { return job_->open(path, error); }

bool MainFrame::open_job(const std::string& path, JobRead read, std::string& error) {
    return job_->open(path, std::move(read), error);
}

bool MainFrame::save_job(const std::string& path, std::string& error) { return job_->save(path, error); }

bool MainFrame::load_controllers(const std::string& path, std::string& error) {
    return job_->load_controllers(path, error);
}

Element* MainFrame::import_image(const std::string& path, std::string& error) {
    return job_->import_image(path, error);
}

bool MainFrame::export_image(const std::string& path, std::string& error) {
    Element* selected = host_.selected();
    if (!selected) {
        error = "no element is selected";
        return false;
    }
    return write_image_file(path, host_.save(*selected), error);
}

bool MainFrame::export_run_picture(const std::string& path, std::string& error) {
    job_run_wanted_ = true;
    run_element();
    job_run_wanted_ = false;
    return save_timeline_picture(job_run_view_->run(), job_run_view_->selected(), path, error);
}

bool MainFrame::settle_unsaved_changes(const wxString& action) {
    if (!has_unsaved_changes()) return true;
    switch (dialogs_.ask_save(this, action)) {
        case SaveChoice::save: return save_or_save_as();
        case SaveChoice::discard: return true;
        default: return false;
    }
}

// Saves to the job's file, or asks for one; false when nothing was saved.
bool MainFrame::save_or_save_as() {
    // The job's own path as bytes: it need not be UTF-8.
    std::string path = job_->path();
    if (path.empty())
        path = chosen_path(dialogs_.choose_file(this, _("Save job"), job_wildcard(), "job.vxjob", true));
    if (path.empty()) return false;
    std::string error;
    if (save_job(path, error)) return true;
    report_error(error, _("Cannot save"), false);
    return false;
}

void MainFrame::report_error(const std::string& error, const wxString& title, bool nothing_changed) {
    wxString message = shown_bytes(error);
    if (nothing_changed) message += "\n\n" + _("Nothing was changed.");
    dialogs_.show_error(this, message, title);
}

void MainFrame::commit_typing() {
    // The plug-in commits a control's text when the control loses the focus;
    // the command comes first here, so it is told now, while the element the
    // text was typed for is still the one shown.
    wxWindow* focused = wxWindow::FindFocus();
    for (wxWindow* w = focused; w; w = w->GetParent()) {
        if (w != host_window_) continue;
        lose_focus(focused);
        return;
    }
}

void MainFrame::OnNewJob(wxCommandEvent&) {
    commit_typing();
    if (settle_unsaved_changes(_("New job"))) new_job();
}

void MainFrame::OnUndo(wxCommandEvent&) {
    commit_typing();
    undo();
}

void MainFrame::OnRedo(wxCommandEvent&) {
    commit_typing();
    redo();
}

void MainFrame::OnNew(wxCommandEvent&) {
    commit_typing();
    new_element();
}

void MainFrame::OnDuplicate(wxCommandEvent&) {
    commit_typing();
    duplicate_element();
}

void MainFrame::OnDelete(wxCommandEvent&) {
    commit_typing();
    delete_element();
}

void MainFrame::OnRename(wxCommandEvent&) {
    commit_typing();
    Element* selected = job_->shown();
    if (!selected) return;
    const wxString name =
        wxGetTextFromUser(_("Name of the element"), _("Rename"), wxString::FromUTF8(selected->name), this);
    if (!name.empty()) rename_element(name.utf8_string());
}

void MainFrame::OnRun(wxCommandEvent&) {
    commit_typing();
    run_element();
}

void MainFrame::OnListSelect(wxListEvent& event) {
    if (event.GetIndex() != job_->shown_row()) select_element(static_cast<int>(event.GetIndex()));
}

void MainFrame::OnOpen(wxCommandEvent&) {
    commit_typing();
    if (!settle_unsaved_changes(_("Open job"))) return;
    const wxString path = dialogs_.choose_file(this, _("Open job"), job_wildcard(), "", false);
    if (path.empty()) return;
    std::string error;
    if (!open_job(chosen_path(path), error)) report_error(error, _("Cannot open the job"), true);
}

void MainFrame::OnSave(wxCommandEvent&) {
    commit_typing();
    save_or_save_as();
}

void MainFrame::OnSaveAs(wxCommandEvent&) {
    commit_typing();
    const wxString path = dialogs_.choose_file(this, _("Save job"), job_wildcard(), "job.vxjob", true);
    if (path.empty()) return;
    std::string error;
    if (!save_job(chosen_path(path), error)) report_error(error, _("Cannot save"), false);
}

void MainFrame::OnImportImage(wxCommandEvent&) {
    commit_typing();
    const wxString path = dialogs_.choose_file(this, _("Import element image"), image_wildcard(), "", false);
    if (path.empty()) return;
    std::string error;
    if (!import_image(chosen_path(path), error)) report_error(error, _("Cannot import the image"), true);
}

void MainFrame::OnExportImage(wxCommandEvent&) {
    commit_typing();
    Element* selected = job_->shown();
    if (!selected) return;
    const wxString path = dialogs_.choose_file(this, _("Export element image"), image_wildcard(),
                                               wxString::FromUTF8(selected->name) + ".vxel", true);
    if (path.empty()) return;
    std::string error;
    if (!export_image(chosen_path(path), error)) report_error(error, _("Cannot export the image"), false);
}

void MainFrame::OnExportRunPicture(wxCommandEvent&) {
    const wxString path = dialogs_.choose_file(this, _("Export job run picture"),
                                               _("Pictures (*.png;*.svg)|*.png;*.svg|All files|*"), "job-run.png", true);
    if (path.empty()) return;
    std::string error;
    if (!export_run_picture(chosen_path(path), error)) report_error(error, _("Cannot export the picture"), false);
}

void MainFrame::OnLoadControllers(wxCommandEvent&) {
    commit_typing();
    if (!settle_unsaved_changes(_("Load controllers"))) return;
    const wxString path = dialogs_.choose_file(this, _("Load controllers"),
                                               _("Controller sets (*.ini)|*.ini|All files|*"), "", false);
    if (path.empty()) return;
    std::string error;
    if (!load_controllers(chosen_path(path), error)) report_error(error, _("Cannot load the controllers"), true);
}

void MainFrame::OnQuit(wxCommandEvent&) { Close(); }

void MainFrame::OnClose(wxCloseEvent& event) {
    commit_typing();
    if (event.CanVeto() && !settle_unsaved_changes(_("Quit"))) {
        event.Veto();
        return;
    }
    Destroy();
}
