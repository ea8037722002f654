#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include <vaxo/qeltwx.h>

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

// Always '.' as the decimal mark, whatever the locale. Not through wxString's
// printf family: that one assigns its result in a destructor, so running out of
// memory there ends the process instead of throwing std::bad_alloc.
wxString qeltFloatCtrl::Format(double value) const {
    char digits[352];  // room for the largest double in fixed notation
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, m_decimals);
    return wxString(std::wstring(digits, written.ptr));
}
