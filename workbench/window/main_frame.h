// The workbench window: the element list, the plug-in's panel in a host-owned
// window, the element type, the controllers, and the live packet beside the
// virtual controller that shows what it would do.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/frame.h>
#include <wx/hashmap.h>

#include "hostside/formats/job_file.h"
#include "hostside/formats/packet_layout.h"
#include "hostside/job/job_model.h"
#include "workbench/window/element_list.h"
#include "workbench/window/field_list.h"
#include "workbench/window/window_dialogs.h"

class wxButton;
class wxConfigBase;

class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxSplitterWindow;
class wxTextCtrl;
class HexView;
class JobRunView;
class PluginHost;
class VirtualController;
struct Element;

// GTK's overlay scroll bars fade in on every key and pointer move over a
// scrolled view and redraw the window on each frame of the fade. With them
// the panel's scroller, whose content is as wide as its view, also turns its
// horizontal bar on and off at every layout, and each turn redraws the whole
// panel. Plain scroll bars are drawn once; a user's own setting is kept.
// Called before the first window is made.
void prefer_plain_scroll_bars();

class MainFrame : public wxFrame {
public:
    // `host` has its controllers reported and outlives the frame. Size and
    // sash positions are kept in `settings` (null: the user's settings file).
    explicit MainFrame(PluginHost& host, wxConfigBase* settings = nullptr);
    ~MainFrame() override;  // deletes the elements while their panel still exists

    // The flows behind the menu and the buttons; each returns false with
    // `error` set when it changed nothing.
    // A fresh job on the current controllers with one untouched element.
    void new_job();
    Element* new_element();
    Element* duplicate_element();
    bool delete_element();
    bool rename_element(const std::string& name);
    bool select_element(int row);
    bool undo();
    bool redo();
    PacketRun run_element();
    bool open_job(const std::string& path, std::string& error);
    // The same for a job read already (read_job_ahead).
    bool open_job(const std::string& path, JobRead read, std::string& error);
    bool save_job(const std::string& path, std::string& error);
    bool load_controllers(const std::string& path, std::string& error);
    // A saved image of any version as a new element named after the file.
    Element* import_image(const std::string& path, std::string& error);
    // The shown element's version 7 image, written atomically.
    bool export_image(const std::string& path, std::string& error);
    // The job run's timeline as a picture (SVG or a raster format).
    bool export_run_picture(const std::string& path, std::string& error);

    // Unsaved changes in any element or in the element list.
    bool has_unsaved_changes() const;
    // Asks Save / Discard / Cancel when there are unsaved changes; true when
    // the caller may go on (saved or discarded, or nothing to lose).
    bool settle_unsaved_changes(const wxString& action);

    // The dialogs the window shows; tests replace them.
    WindowDialogs& dialogs() { return dialogs_; }

    // Sizes and places the frame within `area` (a display's client area).
    void fit_into(const wxRect& area);

    // What the views show, for the tests and the screenshot.
    wxPanel* host_window() const { return host_window_; }
    wxScrolledWindow* panel_scroller() const { return panel_scroller_; }
    ElementList* element_list() const { return element_list_; }
    wxButton* new_button() const { return new_button_; }
    wxButton* run_button() const { return run_button_; }
    wxListCtrl* packet_fields() const { return packet_fields_; }
    HexView* packet_hex() const { return packet_hex_; }
    VirtualController* virtual_controller() const { return virtual_controller_; }
    wxNotebook* notebook() const { return notebook_; }
    wxTextCtrl* controllers_view() const { return controllers_view_; }
    wxTextCtrl* image_view() const { return image_view_; }
    JobRunView* job_run_view() const { return job_run_view_; }
    PluginHost& host() const { return host_; }
    JobModel& job() const { return *job_; }
    Job current_job() const { return job_->job(); }

private:
    void build_menu();
    wxWindow* build_left(wxWindow* parent);
    wxWindow* build_packet_page(wxWindow* parent);
    wxWindow* build_job_run_page(wxWindow* parent);
    void restore_layout();
    void refresh_views();
    // The shown element's saved image, as its tab shows it.
    void show_saved_image();
    // What the user typed into the panel and has not committed yet goes into
    // the shown element before a command acts on the job.
    void commit_typing();
    void refresh_list();
    // Asks for the selected element's packet and shows it; `pulse_on` is
    // that element's pulse bit, which the packet does not carry.
    PacketRun refresh_packet(bool pulse_on);
    void show_packet(const PacketRun& run, const std::vector<PacketField>& fields);
    void fit_field_columns();
    void arrange_packet_panes(int page_width);
    void after_panel_change();
    bool save_or_save_as();
    void report_error(const std::string& error, const wxString& title, bool nothing_changed);

    void OnNewJob(wxCommandEvent&);
    void OnUndo(wxCommandEvent&);
    void OnRedo(wxCommandEvent&);
    void OnNew(wxCommandEvent&);
    void OnDuplicate(wxCommandEvent&);
    void OnDelete(wxCommandEvent&);
    void OnRename(wxCommandEvent&);
    void OnRun(wxCommandEvent&);
    void OnListSelect(wxListEvent&);
    void OnFieldSelected(wxListEvent&);
    void OnFieldsMotion(wxMouseEvent&);
    void OnOpen(wxCommandEvent&);
    void OnSave(wxCommandEvent&);
    void OnSaveAs(wxCommandEvent&);
    void OnImportImage(wxCommandEvent&);
    void OnExportImage(wxCommandEvent&);
    void OnExportRunPicture(wxCommandEvent&);
    void OnLoadControllers(wxCommandEvent&);
    void OnQuit(wxCommandEvent&);
    void OnClose(wxCloseEvent&);

    PluginHost& host_;
    WindowDialogs dialogs_;
    std::unique_ptr<JobModel> job_;
    wxWindow* job_run_page_ = nullptr;
    bool job_run_wanted_ = false;  // an export needs the job run brought up to date
    size_t laid_out_children_ = 0;  // the panel's controls when it was last fitted

    wxSplitterWindow* main_split_ = nullptr;   // element column | the rest
    wxSplitterWindow* work_split_ = nullptr;   // plug-in panel | notebook
    wxSplitterWindow* packet_split_ = nullptr; // virtual controller over the decoded packet
    wxSplitterWindow* fields_split_ = nullptr; // field list | hex dump
    ElementList* element_list_ = nullptr;
    wxButton* new_button_ = nullptr;
    wxButton* run_button_ = nullptr;
    wxScrolledWindow* panel_scroller_ = nullptr;
    wxPanel* host_window_ = nullptr;
    wxNotebook* notebook_ = nullptr;
    FieldList* packet_fields_ = nullptr;
    HexView* packet_hex_ = nullptr;
    VirtualController* virtual_controller_ = nullptr;
    wxTextCtrl* controllers_view_ = nullptr;
    wxTextCtrl* image_view_ = nullptr;
    JobRunView* job_run_view_ = nullptr;

    // The packet shown last and whose element it was: the next packet of the
    // same element is compared with it to mark the bytes an edit changed.
    std::vector<uint8_t> shown_block_;
    const Element* shown_element_ = nullptr;
    std::vector<bool> changed_bytes_;
    std::unordered_map<wxString, int, wxStringHash, wxStringEqual> field_text_widths_;  // in the field list's font
};
