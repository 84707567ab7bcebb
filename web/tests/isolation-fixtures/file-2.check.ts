import { leaveAndLook } from "./leave-and-look";

leaveAndLook("file 2");
