#include "flow/stage_table.h"

// Later stages launch faster and let paddle hits push the ball further.
const StageTable STAGE_TABLE{
    {"data/block_01.dat", "data/block_02.dat", "data/block_03.dat", "data/block_04.dat",
     "data/block_05.dat", "data/block_06.dat", "data/block_07.dat", "data/block_08.dat",
     "data/block_09.dat", "data/block_10.dat"},
    {2048, 2048, 2700, 2700, 3400, 3400, 4100, 4100, 4400, 4700},
    {4096, 4500, 4500, 5000, 5000, 6000, 6000, 6500, 6500, 7000},
};
