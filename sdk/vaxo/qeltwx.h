// Stand-in for the host maker's wxWidgets support library: a decimal-number
// control, a single-line text control, the two 8-bit text conversions and the
// host's translator object.
#pragma once

#include <wx/string.h>
#include <wx/textctrl.h>

// Writes `text` into `dest` as one byte per character and a terminating NUL.
// A text longer than `size` characters is cut to its first `size` characters,
// so `dest` must have room for size + 1 bytes. Characters up to U+00FF become
// their own byte; any other character becomes '?'. The destination is not
// cleared beyond the terminator. Returns the number of characters written.
int qelt_unicode_stringToCharASCII(wxString text, char* dest, int size);

// Sets `*out` to the zero-terminated text at `src`, reading at most `size`
// bytes; each byte becomes the character of the same code (U+0000..U+00FF).
void qelt_unicode_charToStringASCII(const char* src, int size, wxString* out);

// A text control for a decimal number, shown with a fixed number of decimals.
// Text that is not a number (after trimming; '.' or ',' as the decimal mark)
// reads as the last value shown or read. Setters raise no wxEVT_TEXT.
class qeltFloatCtrl : public wxTextCtrl {
public:
    // `read_only` true makes the control show values without accepting input.
    qeltFloatCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, int style,
                  double value, bool read_only);

    void SetAccuracy(int decimals);  // 0..9 decimals; the default is 3
    int GetAccuracy() const { return m_decimals; }

    void SetValue(double value);
    using wxTextCtrl::SetValue;

    // The number shown, clamped to [min, max]. When the text was no number or
    // lay outside the bounds, the control then shows the value returned.
    double GetValue(double min, double max);
    using wxTextCtrl::GetValue;

private:
    wxString Format(double value) const;

    int m_decimals = 3;
    double m_last = 0.0;
};

// A single-line text control; the last argument as for qeltFloatCtrl.
class qeltTextCtrl : public wxTextCtrl {
public:
    qeltTextCtrl(wxWindow* parent, int id, wxString value, const wxPoint& pos, const wxSize& size,
                 int style, bool read_only);
};

// The host's translator. The base class looks texts up in the message catalogs
// loaded into wxTranslations under kTranslationDomain and returns the text
// itself where none is found; hosts may override translate.
class qeltTranslator {
public:
    static constexpr const char* kTranslationDomain = "vaxo-custom-output";

    virtual ~qeltTranslator();
    virtual wxString translate(const wxString& text) const;
};
