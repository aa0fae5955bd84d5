#pragma once

#include "FirstOrderFilter.h"
#include "InputFilter.h"

// Input kind 0 (and every unknown kind): a one-pole high-pass whose corner falls from 4 kHz to
// 600 Hz as the drive value rises.
class InputFilterRudovoDiz : public InputFilter
{
public:
    void setValue (double x) noexcept override;
    void process (double& sample) noexcept override { sample = highPass.process (sample); }
    Kind getKind() const noexcept override { return Kind::highPass; }

    FirstOrderFilter highPass;
};
