#pragma once

namespace pellmora {

class TDiscWaiter;
struct SourceChoice;

// The dialogs that reach a record's file: which of its locations to use, and
// the insert-disc prompt. The ingest windows implement them; the program
// passes them to whoever opens a record's file.
class TSourceDialogs {
public:
    virtual ~TSourceDialogs() = default;

    // The chosen location kind, or -1 on "&Cancel".
    virtual int SelectSource(const SourceChoice& choice) = 0;
    // Shows the prompt while the waiter polls; true when the disc was found.
    virtual bool AskForDisc(TDiscWaiter& waiter) = 0;
};

}  // namespace pellmora
