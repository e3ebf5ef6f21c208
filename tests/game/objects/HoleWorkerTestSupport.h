#pragma once
// Fixtures of the digger and picker tests: the site fixture with a hole to stand at
// and a "kavrin" section of pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/PropertyNode.h"
#include "game/objects/KavrinHole.h"
#include "game/objects/KavrinWorker.h"
#include "game/objects/SiteAssets.h"
#include "tests/game/objects/SiteTestSupport.h"

namespace crewtest {

class CrewTest : public sitetest::SiteTest {
public:
    void SetUp() override
    {
        SiteTest::SetUp();
        resources = std::make_unique<sitetest::SiteResources>();
        const QZ2::SmartPtr<QZ2::PropertyNode> node(new QZ2::PropertyNode("HOLE1", "KavrinHole"));
        hole = new KavrinHole(node.get());
    }

    void TearDown() override
    {
        // A worker and its hole hold each other.
        for (QZ2::SmartPtr<KavrinWorker>& place : hole->workerPlaces)
            place = nullptr;
        for (KavrinWorker* worker : atHole)
            worker->hole = nullptr;
        hole = nullptr;
        resources.reset();
        SiteTest::TearDown();
    }

    // Puts the worker at the test hole (as the hole does when it adds one).
    void standAtHole(KavrinWorker* worker, int place)
    {
        worker->hole = hole;
        hole->workerPlaces[place] = worker;
        atHole.push_back(worker);
    }

    // Whether the worker shows the first picture of that resource.
    static bool shows(KavrinWorker* worker, const std::string& name)
    {
        return worker->getImage() && worker->getImage() == siteImage(name);
    }

    kv::test::RenderServices render{true};
    std::unique_ptr<sitetest::SiteResources> resources;
    QZ2::SmartPtr<KavrinHole> hole;
    std::vector<KavrinWorker*> atHole;
};

} // namespace crewtest
