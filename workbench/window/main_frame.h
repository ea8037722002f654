// The workbench window: the element list, the plug-in's panel in a host-owned
// window, the element type, the controllers, and Run with the decoded packet.
#pragma once

#include <string>

#include <wx/frame.h>

#include "workbench/formats/job_file.h"
#include "workbench/formats/packet_layout.h"

class wxButton;
class wxListBox;
class wxListCtrl;
class wxPanel;
class wxScrolledWindow;
class wxStaticText;
class wxTextCtrl;
class PluginHost;
struct Element;

class MainFrame : public wxFrame {
public:
    // `host` has its controllers reported and outlives the frame.
    explicit MainFrame(PluginHost& host);
    ~MainFrame() override;  // deletes the elements while their panel still exists

    // The flows behind the menu and the buttons; each returns false with
    // `error` set when it changed nothing.
    Element* new_element();
    Element* duplicate_element();
    bool delete_element();
    bool rename_element(const std::string& name);
    bool select_element(int row);
    PacketRun run_element();
    bool open_job(const std::string& path, std::string& error);
    bool save_job(const std::string& path, std::string& error);
    bool load_controllers(const std::string& path, std::string& error);

    // What the views show, for the tests and the screenshot.
    wxPanel* host_window() const { return host_window_; }
    wxListBox* element_list() const { return element_list_; }
    wxButton* new_button() const { return new_button_; }
    wxButton* run_button() const { return run_button_; }
    wxListCtrl* packet_fields() const { return packet_fields_; }
    wxTextCtrl* packet_hex() const { return packet_hex_; }
    wxTextCtrl* controllers_view() const { return controllers_view_; }
    wxTextCtrl* image_view() const { return image_view_; }
    PluginHost& host() const { return host_; }
    Job current_job() const;

private:
    void build_menu();
    wxWindow* build_left(wxWindow* parent);
    wxWindow* build_right(wxWindow* parent);
    // Replaces every element and the controller set: the panel is rebuilt
    // for the new capabilities, as the plug-in requires.
    void replace_job(const Job& job);
    void refresh_views();
    void refresh_list();
    void show_packet(const PacketRun& run);
    void after_panel_change();
    int selected_row() const;

    void OnNew(wxCommandEvent&);
    void OnDuplicate(wxCommandEvent&);
    void OnDelete(wxCommandEvent&);
    void OnRename(wxCommandEvent&);
    void OnRun(wxCommandEvent&);
    void OnListSelect(wxCommandEvent&);
    void OnOpen(wxCommandEvent&);
    void OnSave(wxCommandEvent&);
    void OnSaveAs(wxCommandEvent&);
    void OnLoadControllers(wxCommandEvent&);
    void OnQuit(wxCommandEvent&);

    PluginHost& host_;
    std::string job_path_;
    int next_number_ = 1;
    wxListBox* element_list_ = nullptr;
    wxButton* new_button_ = nullptr;
    wxButton* run_button_ = nullptr;
    wxScrolledWindow* panel_scroller_ = nullptr;
    wxPanel* host_window_ = nullptr;
    wxListCtrl* packet_fields_ = nullptr;
    wxTextCtrl* packet_hex_ = nullptr;
    wxTextCtrl* controllers_view_ = nullptr;
    wxTextCtrl* image_view_ = nullptr;
};
