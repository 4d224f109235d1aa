// A view that records what the document tells its views: the hint codes and, for the hints that
// carry one, what the display line said while it was alive.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/displayline.h"
#include "document/veloradoc.h"

struct RecordedLine
{
    int kind;
    std::string target;
    std::string text;
    std::string header;
    int emphasis;
    CChannel* channel;
};

struct RecordedHint
{
    int code;
    CViewHint hint;
    std::optional<RecordedLine> line;
};

class CHintRecorder : public CDocView
{
public:
    explicit CHintRecorder(CVeloraDoc* doc) : m_doc(doc) { doc->AddView(this); }
    ~CHintRecorder() override
    {
        if (m_doc)
            m_doc->RemoveView(this);
    }

    void OnUpdate(const CViewHint& hint) override
    {
        RecordedHint h{hint.Code(), hint, std::nullopt};
        if (const CDisplayLine* line = hint.Get<VH_ADD_LINE, VH_CHANNEL_SET>()) {
            h.line = RecordedLine{line->GetKind(), line->GetTargetName(), line->GetText(), line->m_strHeader,
                                  line->GetEmphasis(), line->GetChannel()};
        }
        hints.push_back(h);
        if (onHint)
            onHint(hint.Code());
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const RecordedHint& h : hints)
            codes.push_back(h.code);
        return codes;
    }
    int Count(int code) const
    {
        int n = 0;
        for (const RecordedHint& h : hints)
            n += h.code == code;
        return n;
    }
    // The lines shown (VH_ADD_LINE), in order.
    std::vector<RecordedLine> Lines() const
    {
        std::vector<RecordedLine> lines;
        for (const RecordedHint& h : hints)
            if (h.code == VH_ADD_LINE && h.line)
                lines.push_back(*h.line);
        return lines;
    }
    void Clear() { hints.clear(); }

    std::vector<RecordedHint> hints;
    // Runs after each hint is recorded, as a view's own work would.
    std::function<void(int)> onHint;

private:
    QPointer<CVeloraDoc> m_doc;
};
