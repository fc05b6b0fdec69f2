#pragma once

namespace Korvath::Common {

/// How much an unmet expectation of authored data matters.
enum class Severity { Info = 0, Warning = 1, Error = 2 };

/// Marks an authored field with what the checks of authored data expect of it. Nothing reads it at run time.
class ExpectationAttribute {
public:
    virtual ~ExpectationAttribute() = default;

    [[nodiscard]] virtual Severity GetSeverity() const { return Severity::Error; }
};

/// The authored reference must be set.
class ExpectNotNullAttribute final : public ExpectationAttribute {};

}  // namespace Korvath::Common
