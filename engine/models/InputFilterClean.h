#pragma once

#include "InputFilter.h"

// Input kind 1: a plain gain of x squared.
class InputFilterClean : public InputFilter
{
public:
    void setValue (double x) noexcept override { level = 0.0 + x * x; }
    void process (double& sample) noexcept override { sample *= level; }
    Kind getKind() const noexcept override { return Kind::clean; }
};
