/*
 * Lets a test fix the detectors' answers in advance. Each override returns a public field as it
 * stands and ignores the image; the mask request also logs its box. Setting a field to nullopt
 * scripts no answer at all, unlike the default empty list.
 */
#pragma once

// A vision layer that answers what the test scripted, and records the box each mask request got.

#include "Platform/Vision/Vision.h"

#include <optional>
#include <vector>

class ScriptedVision final : public Platform::Vision {
public:
    std::optional<std::vector<RecognizedObject>> animals = std::vector<RecognizedObject>{};
    std::optional<std::vector<InstanceObservation>> masks = std::vector<InstanceObservation>{};
    // Mutable because the const foregroundInstances appends here; a nullopt entry is a request
    // made without a box.
    mutable std::vector<std::optional<QRectF>> maskRequests;

    std::optional<std::vector<HandObservation>> hands = std::vector<HandObservation>{};
    std::optional<std::vector<QRectF>> faces = std::vector<QRectF>{};

    std::optional<std::vector<RecognizedObject>> recognizeAnimals(const QImage&) const override { return animals; }
    std::optional<std::vector<HandObservation>> detectHands(const QImage&, int) const override { return hands; }
    std::optional<std::vector<QRectF>> detectFaces(const QImage&) const override { return faces; }
    std::optional<std::vector<InstanceObservation>> foregroundInstances(const QImage&, const std::optional<QRectF>& around) const override
    {
        maskRequests.push_back(around);
        return masks;
    }
};
