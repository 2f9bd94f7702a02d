#include "content/tanks/TankRocks.h"

#include "content/common/MeshShapes.h"
#include "content/common/TexturePainter.h"
#include "content/common/Variation.h"
#include "core/PerlinNoise.h"

#include <algorithm>
#include <cmath>

float AddRock(TankDesign& design, const PlacedRock& rock, const SandHeight& sand)
{
    // Texels about as dense on small rocks as on large ones.
    const float size = std::max({rock.shape.radii.x, rock.shape.radii.y, rock.shape.radii.z});
    const int width = size > 0.75f ? 512 : 256;
    DesignModel visible = ModelWithTexture(design, rock.name, PaintRockSkin(rock.shape, width, width / 2, rock.look), AlphaUse::Opaque, D3DFMT_DXT1, SurfaceKind::Opaque);
    AddGlobe(visible.mesh, 40, 80, rock.shape, 1, 1);
    // The hull the creatures steer around: the same shape, coarser and a little larger.
    DesignModel hull;
    hull.name = rock.name + "h";
    hull.materials = {{"", SurfaceKind::Hidden}};
    DisplacedSphere coarse = rock.shape;
    coarse.radii *= 1.04f;
    AddGlobe(hull.mesh, 8, 12, coarse, 1, 1);

    // The floor ring sits sink below the sand at the rock's centre.
    const float floorY = rock.shape.floor * rock.shape.radii.y;
    const D3DXVECTOR3 at(rock.at.x, sand(rock.at.x, rock.at.z) + rock.lift - rock.sink - floorY, rock.at.z);
    const D3DXMATRIX world = Placement(at, rock.yaw);
    const float top = at.y + visible.mesh.Bounds().max.y;
    const int visibleModel = design.AddModel(std::move(visible));
    const int hullModel = design.AddModel(std::move(hull));
    DesignObject& placed = design.Place(visibleModel, world);
    placed.name = rock.name;
    placed.ground = true;
    design.Place(hullModel, world, 4).name = rock.name + "h";
    return top;
}
