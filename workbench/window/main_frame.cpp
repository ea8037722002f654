#include "workbench/window/main_frame.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "workbench/formats/image_layout.h"
#include "workbench/host/plugin_host.h"
#include "workbench/formats/report.h"

namespace {

enum {
    ID_NEW = wxID_HIGHEST + 1,
    ID_DUPLICATE,
    ID_DELETE,
    ID_RENAME,
    ID_RUN,
    ID_LOAD_CONTROLLERS,
};

wxTextCtrl* monospace_view(wxWindow* parent) {
    auto* view = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(560, 200),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    view->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    return view;
}

}  // namespace

MainFrame::MainFrame(PluginHost& host)
    : wxFrame(nullptr, wxID_ANY, "vaxo-workbench", wxDefaultPosition, wxSize(1560, 900)), host_(host) {
    build_menu();
    auto* root = new wxPanel(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(build_left(root), 0, wxEXPAND | wxALL, 6);

    // The plug-in's panel goes into host_window_, a window that the host
    // owns and hands over empty; the scroller only keeps it reachable.
    panel_scroller_ = new wxScrolledWindow(root, wxID_ANY);
    panel_scroller_->SetScrollRate(0, 10);
    host_window_ = new wxPanel(panel_scroller_, wxID_ANY);
    auto* scroll_sizer = new wxBoxSizer(wxVERTICAL);
    scroll_sizer->Add(host_window_, 0, wxALL, 4);
    panel_scroller_->SetSizer(scroll_sizer);
    panel_scroller_->SetMinSize(wxSize(380, 300));
    columns->Add(panel_scroller_, 0, wxEXPAND | wxTOP | wxBOTTOM, 6);

    columns->Add(build_right(root), 1, wxEXPAND | wxALL, 6);
    root->SetSizer(columns);
    CreateStatusBar();

    host_.on_refresh = [this](Element&) {
        // The plug-in calls from inside its event handler: update afterwards.
        CallAfter([this] { refresh_views(); });
    };
    Bind(wxEVT_MENU, &MainFrame::OnNew, this, ID_NEW);
    Bind(wxEVT_MENU, &MainFrame::OnDuplicate, this, ID_DUPLICATE);
    Bind(wxEVT_MENU, &MainFrame::OnDelete, this, ID_DELETE);
    Bind(wxEVT_MENU, &MainFrame::OnRename, this, ID_RENAME);
    Bind(wxEVT_MENU, &MainFrame::OnRun, this, ID_RUN);
    Bind(wxEVT_MENU, &MainFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &MainFrame::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &MainFrame::OnSaveAs, this, wxID_SAVEAS);
    Bind(wxEVT_MENU, &MainFrame::OnLoadControllers, this, ID_LOAD_CONTROLLERS);
    Bind(wxEVT_MENU, &MainFrame::OnQuit, this, wxID_EXIT);
    Bind(wxEVT_BUTTON, &MainFrame::OnNew, this, ID_NEW);
    Bind(wxEVT_BUTTON, &MainFrame::OnDuplicate, this, ID_DUPLICATE);
    Bind(wxEVT_BUTTON, &MainFrame::OnDelete, this, ID_DELETE);
    Bind(wxEVT_BUTTON, &MainFrame::OnRename, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &MainFrame::OnRun, this, ID_RUN);
    element_list_->Bind(wxEVT_LISTBOX, &MainFrame::OnListSelect, this);
    refresh_views();
}

MainFrame::~MainFrame() {
    host_.on_refresh = nullptr;
    while (!host_.elements().empty()) host_.delete_element(host_.elements().back().get());
    host_.reset_gui();
}

void MainFrame::build_menu() {
    auto* file = new wxMenu;
    file->Append(wxID_OPEN, "&Open job...\tCtrl+O");
    file->Append(wxID_SAVE, "&Save job\tCtrl+S");
    file->Append(wxID_SAVEAS, "Save job &as...");
    file->AppendSeparator();
    file->Append(ID_LOAD_CONTROLLERS, "Load &controllers...");
    file->AppendSeparator();
    file->Append(wxID_EXIT, "&Quit\tCtrl+Q");
    auto* element = new wxMenu;
    element->Append(ID_NEW, "&New\tCtrl+N");
    element->Append(ID_DUPLICATE, "&Duplicate\tCtrl+D");
    element->Append(ID_DELETE, "De&lete");
    element->Append(ID_RENAME, "&Rename...\tF2");
    element->AppendSeparator();
    element->Append(ID_RUN, "R&un\tF5");
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(element, "&Element");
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
    sizer->Add(header, 0, wxBOTTOM, 2);
    auto* description = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(type.description));
    description->Wrap(220);
    sizer->Add(description, 0, wxBOTTOM, 8);

    sizer->Add(new wxStaticText(panel, wxID_ANY, "Elements"), 0, wxBOTTOM, 2);
    element_list_ = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxSize(220, 300));
    sizer->Add(element_list_, 1, wxEXPAND | wxBOTTOM, 4);
    auto* buttons = new wxGridSizer(2, 2, 4, 4);
    new_button_ = new wxButton(panel, ID_NEW, "New");
    buttons->Add(new_button_, 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_DUPLICATE, "Duplicate"), 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_DELETE, "Delete"), 0, wxEXPAND);
    buttons->Add(new wxButton(panel, ID_RENAME, "Rename"), 0, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND);
    panel->SetSizer(sizer);
    return panel;
}

wxWindow* MainFrame::build_right(wxWindow* parent) {
    auto* panel = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* notebook = new wxNotebook(panel, wxID_ANY);

    auto* packet_page = new wxPanel(notebook);
    auto* packet_sizer = new wxBoxSizer(wxVERTICAL);
    run_button_ = new wxButton(packet_page, ID_RUN, "Run");
    packet_sizer->Add(run_button_, 0, wxBOTTOM, 4);
    auto* packet_views = new wxBoxSizer(wxHORIZONTAL);
    packet_fields_ = new wxListCtrl(packet_page, wxID_ANY, wxDefaultPosition, wxSize(420, 300),
                                    wxLC_REPORT | wxLC_SINGLE_SEL);
    packet_fields_->AppendColumn("Offset", wxLIST_FORMAT_RIGHT, 60);
    packet_fields_->AppendColumn("Field", wxLIST_FORMAT_LEFT, 170);
    packet_fields_->AppendColumn("Value", wxLIST_FORMAT_LEFT, 260);
    packet_views->Add(packet_fields_, 0, wxEXPAND | wxRIGHT, 4);
    packet_hex_ = monospace_view(packet_page);
    packet_views->Add(packet_hex_, 1, wxEXPAND);
    packet_sizer->Add(packet_views, 1, wxEXPAND);
    packet_page->SetSizer(packet_sizer);
    notebook->AddPage(packet_page, "Packet");

    image_view_ = monospace_view(notebook);
    notebook->AddPage(image_view_, "Saved image");
    controllers_view_ = monospace_view(notebook);
    notebook->AddPage(controllers_view_, "Controllers");

    sizer->Add(notebook, 1, wxEXPAND);
    panel->SetSizer(sizer);
    return panel;
}

int MainFrame::selected_row() const {
    Element* selected = host_.selected();
    const auto& elements = host_.elements();
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].get() == selected) return static_cast<int>(i);
    return wxNOT_FOUND;
}

void MainFrame::refresh_list() {
    const auto& elements = host_.elements();
    wxArrayString names;
    for (const auto& element : elements)
        names.Add((element->changed ? "* " : "") + wxString::FromUTF8(element->name));
    if (element_list_->GetStrings() != names) element_list_->Set(names);
    const int row = selected_row();
    if (row != element_list_->GetSelection()) {
        if (row == wxNOT_FOUND)
            element_list_->SetSelection(wxNOT_FOUND);
        else
            element_list_->SetSelection(row);
    }
}

void MainFrame::refresh_views() {
    refresh_list();
    controllers_view_->ChangeValue(wxString::FromUTF8(format_controllers(host_.controllers())));
    Element* selected = host_.selected();
    if (selected) {
        const std::vector<uint8_t> image = host_.save(*selected);
        image_view_->ChangeValue(wxString::FromUTF8(hex_dump(image) + "\n" + format_image(decode_image(image), image)));
    } else {
        image_view_->ChangeValue("no element selected");
    }
    bool changed = false;
    for (const auto& element : host_.elements()) changed = changed || element->changed;
    SetTitle(wxString("vaxo-workbench") + (job_path_.empty() ? "" : " - " + wxString::FromUTF8(job_path_)) +
             (changed ? " *" : ""));
    SetStatusText(wxString::Format("%zu elements, %zu controllers", host_.elements().size(),
                                   host_.controllers().size()));
}

void MainFrame::after_panel_change() {
    host_window_->Layout();
    host_window_->Fit();
    panel_scroller_->FitInside();
    panel_scroller_->Layout();
    Layout();
}

Element* MainFrame::new_element() {
    int32_t status = 0;
    Element* element =
        host_.create_element("Element " + std::to_string(next_number_++), host_window_, status);
    if (!element) {
        SetStatusText(wxString::Format("the plug-in refused a new element (status %d)", status));
        return nullptr;
    }
    element->changed = true;
    host_.select(element);
    after_panel_change();
    refresh_views();
    return element;
}

Element* MainFrame::duplicate_element() {
    Element* original = host_.selected();
    if (!original) return nullptr;
    const std::vector<uint8_t> image = host_.save(*original);  // copied before the next save or load
    int32_t status = 0;
    Element* copy = host_.create_element(original->name + " copy", host_window_, status);
    if (!copy) return nullptr;
    host_.load(*copy, image);
    copy->changed = true;
    host_.select(copy);
    refresh_views();
    return copy;
}

bool MainFrame::delete_element() {
    const int row = selected_row();
    if (row == wxNOT_FOUND) return false;
    host_.delete_element(host_.selected());
    const auto& elements = host_.elements();
    if (!elements.empty()) host_.select(elements[std::min<size_t>(row, elements.size() - 1)].get());
    refresh_views();
    return true;
}

bool MainFrame::rename_element(const std::string& name) {
    Element* selected = host_.selected();
    if (!selected || name.empty()) return false;
    selected->name = name;
    selected->changed = true;
    refresh_views();
    return true;
}

bool MainFrame::select_element(int row) {
    const auto& elements = host_.elements();
    if (row < 0 || row >= static_cast<int>(elements.size())) return false;
    host_.select(elements[row].get());
    refresh_views();
    return true;
}

PacketRun MainFrame::run_element() {
    PacketRun run;
    if (Element* selected = host_.selected()) run = host_.run(*selected);
    show_packet(run);
    return run;
}

void MainFrame::show_packet(const PacketRun& run) {
    packet_fields_->DeleteAllItems();
    long row = 0;
    auto add = [&](const wxString& offset, const wxString& name, const wxString& value) {
        packet_fields_->InsertItem(row, offset);
        packet_fields_->SetItem(row, 1, name);
        packet_fields_->SetItem(row, 2, value);
        ++row;
    };
    add("", "status", wxString::Format("%d", run.info.status));
    add("", "controller", wxString::Format("%u", run.info.controller));
    add("", "code", wxString::Format("%d", run.info.code));
    if (run.info.status == 1) {
        add("", "flags", wxString::Format("0x%08X", run.info.flags));
        for (const PacketField& field : decode_packet(run.block)) {
            const std::vector<int64_t> values(field.values.begin(), field.values.end());
            const std::string shown = field.layout->is_text ? "\"" + escape_text(field.text) + "\""
                                                          : format_values(field.layout->name, field.layout->width, values);
            add(wxString::Format("%u", field.layout->offset), field.layout->name, wxString::FromUTF8(shown));
        }
    }
    packet_hex_->ChangeValue(wxString::FromUTF8(hex_dump(run.block)));
}

Job MainFrame::current_job() const {
    Job job;
    job.controllers = host_.controllers();
    for (const auto& element : host_.elements()) job.elements.push_back({element->name, host_.save(*element)});
    return job;
}

void MainFrame::replace_job(const Job& job) {
    while (!host_.elements().empty()) host_.delete_element(host_.elements().back().get());
    // The panel's sections follow the capabilities reported before it is
    // built, so a new controller set needs a new panel.
    host_.reset_gui();
    host_window_->SetSizer(nullptr);
    host_window_->DestroyChildren();
    host_.report_controllers(job.controllers);
    for (const JobElement& saved : job.elements) {
        int32_t status = 0;
        Element* element = host_.create_element(saved.name, host_window_, status);
        if (element) host_.load(*element, saved.image);
    }
    next_number_ = static_cast<int>(job.elements.size()) + 1;
    if (!host_.elements().empty()) host_.select(host_.elements().front().get());
    after_panel_change();
    show_packet(PacketRun());
    refresh_views();
}

bool MainFrame::open_job(const std::string& path, std::string& error) {
    Job job;
    if (!load_job(path, job, error)) return false;
    replace_job(job);
    job_path_ = path;
    refresh_views();
    return true;
}

bool MainFrame::save_job(const std::string& path, std::string& error) {
    if (!::save_job(path, current_job(), error)) return false;
    job_path_ = path;
    for (const auto& element : host_.elements()) element->changed = false;
    refresh_views();
    return true;
}

bool MainFrame::load_controllers(const std::string& path, std::string& error) {
    Job job = current_job();
    if (!load_controller_file(path, job.controllers, error)) return false;
    replace_job(job);
    for (const auto& element : host_.elements()) element->changed = true;
    refresh_views();
    return true;
}

void MainFrame::OnNew(wxCommandEvent&) { new_element(); }
void MainFrame::OnDuplicate(wxCommandEvent&) { duplicate_element(); }
void MainFrame::OnDelete(wxCommandEvent&) { delete_element(); }

void MainFrame::OnRename(wxCommandEvent&) {
    Element* selected = host_.selected();
    if (!selected) return;
    const wxString name = wxGetTextFromUser("Name of the element", "Rename", wxString::FromUTF8(selected->name), this);
    if (!name.empty()) rename_element(name.utf8_string());
}

void MainFrame::OnRun(wxCommandEvent&) { run_element(); }

void MainFrame::OnListSelect(wxCommandEvent& event) {
    if (event.GetSelection() != selected_row()) select_element(event.GetSelection());
}

void MainFrame::OnOpen(wxCommandEvent&) {
    wxFileDialog dialog(this, "Open job", "", "", "Workbench jobs (*.vxjob)|*.vxjob|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string error;
    if (!open_job(dialog.GetPath().utf8_string(), error))
        wxMessageBox(wxString::FromUTF8(error) + "\n\nNothing was changed.", "Cannot open the job",
                     wxOK | wxICON_ERROR, this);
}

void MainFrame::OnSave(wxCommandEvent& event) {
    if (job_path_.empty()) return OnSaveAs(event);
    std::string error;
    if (!save_job(job_path_, error)) wxMessageBox(wxString::FromUTF8(error), "Cannot save", wxOK | wxICON_ERROR, this);
}

void MainFrame::OnSaveAs(wxCommandEvent&) {
    wxFileDialog dialog(this, "Save job", "", "job.vxjob", "Workbench jobs (*.vxjob)|*.vxjob|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string error;
    if (!save_job(dialog.GetPath().utf8_string(), error))
        wxMessageBox(wxString::FromUTF8(error), "Cannot save", wxOK | wxICON_ERROR, this);
}

void MainFrame::OnLoadControllers(wxCommandEvent&) {
    wxFileDialog dialog(this, "Load controllers", "", "", "Controller sets (*.ini)|*.ini|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    std::string error;
    if (!load_controllers(dialog.GetPath().utf8_string(), error))
        wxMessageBox(wxString::FromUTF8(error) + "\n\nNothing was changed.", "Cannot load the controllers",
                     wxOK | wxICON_ERROR, this);
}

void MainFrame::OnQuit(wxCommandEvent&) { Close(); }
