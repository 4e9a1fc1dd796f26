#pragma once
// The sphere list: ordered rows of Windows-1251 text, unsorted, empty and
// repeated rows allowed, at most one row selected (-1 for none).

#include <string>

class SphereList {
public:
    virtual ~SphereList() = default;

    virtual int count() const = 0;
    virtual std::string rowText(int index) const = 0;
    /// Adds a row after the last one; selection and scrolling stay as they
    /// were. Raises EOutOfResources("Unable to insert a line") when full.
    virtual int append(const std::string& text) = 0;
    /// Removes a row; an index out of range changes nothing. Deleting the
    /// selected row leaves nothing selected.
    virtual void remove(int index) = 0;
    virtual int selectedIndex() const = 0;
    /// Selects a row and scrolls it into view.
    virtual void select(int index) = 0;
    /// Puts `text` into row `index`; the selection does not change.
    virtual void setRowText(int index, const std::string& text) = 0;
    /// Suspends and resumes drawing around a multi-step change.
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
};
