#include "core/mainmenu.h"

// Columns of an item: name, caption, off in the design, hidden, separator after, keeps the
// status board, window class, modal.
const std::vector<MainMenu>& MainMenuLayout() {
    static const std::vector<MainMenu> layout = {
        {QStringLiteral("m_jcsjgl"), QStringLiteral("基础数据管理"), true, {
            {QStringLiteral("s_bmmcgl"), QStringLiteral("编码名称管理"), true, false, false, false, QStringLiteral("TFormbmmc"), false},
            {QStringLiteral("N26"), QStringLiteral("费用名称设置"), false, false, false, false, QStringLiteral("TFormfymcgl"), false},
            {QStringLiteral("s_sscdgl"), QStringLiteral("所属车队管理"), true, false, false, false, QStringLiteral("TFormsscdcx"), false},
            {QStringLiteral("s_gbxxsz"), QStringLiteral("贵宾信息设置"), true, false, false, false, QStringLiteral("TFormgbcx"), false},
            {QStringLiteral("s_bmxxsz"), QStringLiteral("部门信息设置"), true, false, false, false, QStringLiteral("TFormgsbmcx"), false},
            {QStringLiteral("s_ygxx"), QStringLiteral("员工信息"), true, false, false, false, QStringLiteral("TFormygcx"), false},
            {QStringLiteral("s_jsyxx"), QStringLiteral("驾驶员信息"), true, false, false, false, QStringLiteral("TFormjsycx"), false},
            {QStringLiteral("s_wldwxx"), QStringLiteral("往来单位信息"), true, false, true, false, QStringLiteral("TFormwlcx"), false},
            {QStringLiteral("s_ykxx"), QStringLiteral("油卡信息"), true, false, false, false, QStringLiteral("TFormykxx"), false},
            {QStringLiteral("s_ykcz"), QStringLiteral("油卡充值"), true, false, true, false, QStringLiteral("TFormykczcx"), false},
            {QStringLiteral("s_cldagl"), QStringLiteral("车辆档案管理"), true, false, false, false, QStringLiteral("TFormcldacx"), false},
            {QStringLiteral("s_pjxx"), QStringLiteral("配件信息管理"), true, false, true, false, QStringLiteral("TFormpjcx"), false},
            {QStringLiteral("N28"), QStringLiteral("货品信息管理"), false, false, false, false, QStringLiteral("TFormspxxcx"), false},
            {QStringLiteral("N29"), QStringLiteral("报表抬头名称设置"), false, false, false, false, QStringLiteral("TFormgssz"), false},
        }},
        {QStringLiteral("m_rccl"), QStringLiteral("日常处理"), true, {
            {QStringLiteral("s_clztt"), QStringLiteral("车辆状态图"), true, false, true, true, QStringLiteral("TFormftgl"), false},
            {QStringLiteral("N22"), QStringLiteral("车辆运输管理"), true, false, false, false, QStringLiteral("TFormclysgl"), false},
            {QStringLiteral("N30"), QStringLiteral("财务收付款管理"), true, false, false, true, QStringLiteral("TFormcwszgl"), false},
            {QStringLiteral("N31"), QStringLiteral("财务账期对账管理"), true, false, false, true, QStringLiteral("TFormcwskgl"), false},
            {QStringLiteral("N32"), QStringLiteral("发票登记管理"), true, false, false, true, QStringLiteral("TFormfpgl"), false},
            {QStringLiteral("s_jygl"), QStringLiteral("加油管理"), true, true, false, false, QStringLiteral("TFormjyjlcx"), false},
            {QStringLiteral("ETC1"), QStringLiteral("ETC管理"), false, false, false, false, QStringLiteral("TFormetcgl"), false},
            {QStringLiteral("s_wxby"), QStringLiteral("维修保养"), true, false, false, false, QStringLiteral("TFormwbcx"), false},
            {QStringLiteral("s_gfgl"), QStringLiteral("规费管理"), true, false, false, false, QStringLiteral("TFormgfglcx"), false},
            {QStringLiteral("s_wzjl"), QStringLiteral("违章记录"), true, false, false, false, QStringLiteral("TFormwzjlcx"), false},
            {QStringLiteral("s_sgjl"), QStringLiteral("事故记录"), true, false, false, false, QStringLiteral("TFormsgcx"), false},
            {QStringLiteral("s_njjl"), QStringLiteral("年检记录"), true, false, false, false, QStringLiteral("TFormnjcx"), false},
            {QStringLiteral("s_bxjl"), QStringLiteral("保险记录"), true, false, false, false, QStringLiteral("TFormbxcx"), false},
            {QStringLiteral("s_bsjgl"), QStringLiteral("病事假管理"), true, false, false, false, QStringLiteral("TFormbsjcx"), false},
            {QStringLiteral("N20"), QStringLiteral("二保管理"), false, false, false, false, QStringLiteral("TFormebcx"), false},
            {QStringLiteral("N1"), QStringLiteral("更换轮胎管理"), false, false, false, false, QStringLiteral("TFormltgl"), false},
            {QStringLiteral("N23"), QStringLiteral("车辆挂靠管理"), false, false, true, false, QStringLiteral("TFormclgk"), false},
            {QStringLiteral("s_srgl"), QStringLiteral("收入管理(运费收入)"), true, true, false, false, QStringLiteral("TFormsrcx"), false},
            {QStringLiteral("N12"), QStringLiteral("欠款还款管理"), false, false, false, true, QStringLiteral("TFormkhqkcx"), false},
            {QStringLiteral("N13"), QStringLiteral("欠款余额查询"), false, false, true, true, QStringLiteral("TFormqktj"), false},
            {QStringLiteral("N25"), QStringLiteral("其它项目提醒管理"), false, false, false, false, QStringLiteral("TFormqtgl"), false},
        }},
        {QStringLiteral("m_dqgl"), QStringLiteral("到期管理"), true, {
            {QStringLiteral("s_dqtx"), QStringLiteral("到期提醒"), true, false, false, false, QStringLiteral("TFormdqts"), false},
        }},
        {QStringLiteral("m_cxcjbb"), QStringLiteral("查询统计报表管理"), true, {
            {QStringLiteral("N21"), QStringLiteral("车辆支出费用明细查询"), false, true, false, false, QStringLiteral("TFormclfymx"), false},
            {QStringLiteral("s_clfyhztj"), QStringLiteral("车辆支出费用汇总查询"), true, true, false, false, QStringLiteral("TFormfyhzcx"), false},
            {QStringLiteral("s_clsrcx"), QStringLiteral("车辆收入查询统计"), true, true, false, false, QStringLiteral("TFormsrtj"), false},
            {QStringLiteral("s_cllrtj"), QStringLiteral("车辆利润统计"), true, true, false, false, QStringLiteral("TFormsrlrtj"), false},
            {QStringLiteral("s_jsyccmxcx"), QStringLiteral("车辆出车/驾驶员出车明细查询"), true, false, false, false, QStringLiteral("TFormclysgl"), false},
            {QStringLiteral("s_bsjcx"), QStringLiteral("病事假查询"), true, false, true, false, QStringLiteral("TFormbsjtj"), false},
            {QStringLiteral("N17"), QStringLiteral("车辆加油统计"), false, false, false, false, QStringLiteral("TFormcljytj"), false},
            {QStringLiteral("N19"), QStringLiteral("卡加油统计(给车加油统计)"), false, false, true, false, QStringLiteral("TFormkjytj"), false},
            {QStringLiteral("N11"), QStringLiteral("维修配件统计"), false, false, false, false, QStringLiteral("TFormpjtj"), false},
        }},
        {QStringLiteral("m_xtwh"), QStringLiteral("系统维护"), true, {
            {QStringLiteral("s_czygl"), QStringLiteral("操作员管理"), false, false, false, false, QStringLiteral("Tuserfm"), false},
            {QStringLiteral("s_sqgl"), QStringLiteral("操作授权管理"), false, false, false, false, QStringLiteral("Tyhsqglfm"), false},
            {QStringLiteral("s_sjbf"), QStringLiteral("数据备份恢复"), false, true, true, false, QStringLiteral("TFormxtbf"), false},
            {QStringLiteral("s_csh"), QStringLiteral("系统初始化"), false, false, false, false, QStringLiteral("TFormcsh"), false},
        }},
        {QStringLiteral("m_tcgl"), QStringLiteral("退出管理"), true, {
            {QStringLiteral("s_tc"), QStringLiteral("退出"), false, false, false, false, QStringLiteral(""), false},
        }},
        {QStringLiteral("About"), QStringLiteral("帮助"), false, {
            {QStringLiteral("N9"), QStringLiteral("帮助"), false, false, false, false, QStringLiteral(""), false},
            {QStringLiteral("N4"), QStringLiteral("在线帮助"), false, false, true, false, QStringLiteral("TFormzxbz"), false},
            {QStringLiteral("N6"), QStringLiteral("使用单位名称设置/提前提醒天数设置"), false, false, false, false, QStringLiteral("TFormsygsmc"), true},
            {QStringLiteral("N7"), QStringLiteral("发送广播信息"), false, false, true, false, QStringLiteral("TFormgbtzcx"), false},
            {QStringLiteral("N15"), QStringLiteral("导入基础数据"), false, false, false, false, QStringLiteral("TFormdyzl"), true},
        }},
    };
    return layout;
}
