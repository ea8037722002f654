#include <algorithm>
#include <cmath>

#include "qeltwx.h"

qeltFloatCtrl::qeltFloatCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                             int style, double value, bool read_only)
    : wxTextCtrl(parent, id, wxEmptyString, pos, size, style | (read_only ? wxTE_READONLY : 0)) {
    SetValue(value);
}

void qeltFloatCtrl::SetAccuracy(int decimals) {
    m_decimals = std::clamp(decimals, 0, 9);
    ChangeValue(Format(m_last));
}

void qeltFloatCtrl::SetValue(double value) {
    m_last = value;
    ChangeValue(Format(value));
}

double qeltFloatCtrl::GetValue(double min, double max) {
    wxString text = wxTextCtrl::GetValue();
    text.Trim(true).Trim(false);
    text.Replace(",", ".");
    double parsed = 0.0;
    const bool is_number = text.ToCDouble(&parsed) && std::isfinite(parsed);
    const double value = std::clamp(is_number ? parsed : m_last, min, max);
    m_last = value;
    if (!is_number || value != parsed) ChangeValue(Format(value));
    return value;
}

wxString qeltFloatCtrl::Format(double value) const {
    return wxString::FromCDouble(value, m_decimals);
}
